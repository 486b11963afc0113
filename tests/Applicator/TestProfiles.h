#pragma once

#include <QByteArray>

#include <lcms2.h>

// The bytes of a small, valid ICC display profile.
inline QByteArray makeICCProfile()
{
    cmsHPROFILE profile = cmsCreate_sRGBProfile();
    cmsUInt32Number size = 0;
    cmsSaveProfileToMem(profile, nullptr, &size);
    QByteArray data(static_cast<qsizetype>(size), '\0');
    cmsSaveProfileToMem(profile, data.data(), &size);
    cmsCloseProfile(profile);
    return data;
}
