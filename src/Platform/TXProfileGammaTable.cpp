#include "Platform/TXProfileGammaTable.h"

#include "ScreenGamma/QVColorProfile.h"
#include "ScreenGamma/QVColorProfileLayout.h"
#include "ScreenGamma/QVColorProfileTags.h"

#include <lcms2.h>

#include <algorithm>

bool TXGammaTableFromProfileData(const QByteArray &iccData, QVGammaTable *table, std::uint32_t sampleCount)
{
    // lcms2 alone would take a profile cut short and give it the identity.
    QString error;
    if (!QVColorProfileCheckLayout(iccData, &error)) {
        qWarning("Display profile cannot be used: %s", qPrintable(error));
        return false;
    }
    cmsHPROFILE profile = cmsOpenProfileFromMem(iccData.constData(), static_cast<cmsUInt32Number>(iccData.size()));
    if (!profile)
        return false;
    const std::uint32_t count = std::clamp<std::uint32_t>(sampleCount, 2, QVGammaTable::MaxSamples);
    // A profile of ours left on the display (the program did not get to quit, or its own profile
    // could not be put back) carries the effect in "vcgt": the display's own table is the base
    // table kept beside it.
    if (cmsIsTag(profile, cmsTagSignature(QVTagSignature("TX^b")))) {
        cmsCloseProfile(profile);
        const std::unique_ptr<QVColorProfile> ours = QVColorProfile::createWithData(iccData);
        const QVGammaTable base = ours ? QVColorProfileGetBaseGammaTable(*ours) : QVGammaTable();
        *table = base.sampleCount > 0 ? base : QVGammaTable::identity(count);
        return true;
    }
    QVGammaTable result = QVGammaTable::identity(count);
    // The tag reader hands back the three channel curves; lcms2 owns them with the profile.
    auto curves = static_cast<cmsToneCurve **>(cmsReadTag(profile, cmsSigVcgtTag));
    if (curves && curves[0] && curves[1] && curves[2]) {
        for (int c = 0; c < 3; ++c) {
            float *entries = result.channel(c);
            for (std::uint32_t i = 0; i < count; ++i) {
                const float x = static_cast<float>(i) / static_cast<float>(count - 1);
                entries[i] = std::clamp(cmsEvalToneCurveFloat(curves[c], x), 0.0f, 1.0f);
            }
        }
    }
    cmsCloseProfile(profile);
    *table = result;
    return true;
}

QVGammaTable TXGammaTableFromOwnProfile(const std::optional<QByteArray> &iccData)
{
    QVGammaTable table = QVGammaTable::identity();
    if (iccData && !TXGammaTableFromProfileData(*iccData, &table))
        table = QVGammaTable::identity();
    return table;
}
