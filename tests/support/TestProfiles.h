#pragma once

#include <QByteArray>

#include <lcms2.h>

#include <functional>

// An sRGB display profile whose "vcgt" holds curve(channel, x) for x in 0 ... 1, sampled at 256
// points; without a curve, a profile with no "vcgt".
inline QByteArray testProfileData(const std::function<float(int, float)> &curve = {})
{
    cmsHPROFILE profile = cmsCreate_sRGBProfile();
    if (curve) {
        cmsToneCurve *curves[3];
        for (int c = 0; c < 3; ++c) {
            float values[256];
            for (int i = 0; i < 256; ++i)
                values[i] = curve(c, static_cast<float>(i) / 255.0f);
            curves[c] = cmsBuildTabulatedToneCurveFloat(nullptr, 256, values);
        }
        cmsWriteTag(profile, cmsSigVcgtTag, curves);
        for (cmsToneCurve *c : curves)
            cmsFreeToneCurve(c);
    }
    cmsUInt32Number size = 0;
    cmsSaveProfileToMem(profile, nullptr, &size);
    QByteArray data(static_cast<qsizetype>(size), '\0');
    cmsSaveProfileToMem(profile, data.data(), &size);
    cmsCloseProfile(profile);
    return data;
}
