#pragma once

#include "Ctl/CtlArguments.h"
#include "Effects/QVGammaTable.h"
#include "Effects/TXEffectGroup.h"

#include <memory>
#include <optional>
#include <string>

// The group that the effect options describe, or nullptr with `error` set when the document
// cannot be used. The group starts from the effect document when one is given (imported, with a
// new identity); each option then goes through the transforms' own setters, so limits and flags
// are the app's.
std::shared_ptr<TXEffectGroup> ctlMakeEffectGroup(const EffectOptions &options, std::string *error);

// Reads an effect document (XML or binary property list with a dictionary root).
std::optional<QVPlistDictionary> EffectOptionsReadDocument(const QString &path, std::string *error);

// The shortest text that reads back as the same float ("0.1", "1e-05"); "null" for NaN and infinities,
// which JSON cannot carry.
std::string CtlJSONNumber(float value);

// {"sampleCount":n,"red":[...],"green":[...],"blue":[...]} over the table's valid entries.
std::string CtlGammaTableJSON(const QVGammaTable &table);
