// Effect documents from scripts: export an effect of the running application to a file, import a
// file into it as a new effect.
#include "Ctl/CtlApplication.h"
#include "Ctl/CtlCommand.h"
#include "Effects/TXEffectDocument.h"

#include <QFile>

#include <iostream>
#include <memory>
#include <stdexcept>

namespace {

// Fetches the document as bytes in the reply's first argument and saves it to path. A reply
// without arguments counts as empty data and goes through the same check.
int exportEffect(const std::string &effect, const std::string &path)
{
    const QDBusMessage reply = ctlCallApplication(QStringLiteral("ExportEffect"), {QString::fromStdString(effect)});
    const QByteArray document = reply.arguments().isEmpty() ? QByteArray() : reply.arguments().first().toByteArray();
    // Checked like any document before it is written: what lands in the file must open again.
    QString error;
    const std::optional<QVPlistDictionary> dictionary = TXEffectDocument::readFromData(document, &error);
    if (!dictionary)
        throw std::runtime_error("Tenebrix Pro answered with something other than an effect: " + error.toStdString());
    // Writes the parsed dictionary, not the received bytes, so the file need not match them byte
    // for byte.
    if (!TXEffectDocument::writeToFile(QString::fromStdString(path), *dictionary, &error)) {
        ctlError(error.toStdString());
        return CtlExitFailure;
    }
    return CtlExitOK;
}

// Checks the file here first, so that a bad one is reported without calling the application. The
// parsed result is dropped: the file's own bytes are what is sent.
int importEffect(const std::string &path)
{
    const QString file = QString::fromStdString(path);
    QString error;
    if (!TXEffectDocument::readFromFile(file, &error)) {
        ctlError(error.toStdString() + "; nothing was added");
        return CtlExitFailure;
    }
    QFile input(file);
    if (!input.open(QIODevice::ReadOnly)) {
        ctlError("cannot read " + path + ": " + input.errorString().toStdString());
        return CtlExitFailure;
    }
    // Reads up to one byte past the limit, so a file that grew after the check arrives as too
    // large and not silently cut to a fitting size.
    const QDBusMessage reply =
        ctlCallApplication(QStringLiteral("ImportEffect"), {input.read(TXEffectDocument::MaxSize + 1)});
    // A reply without arguments prints an empty line.
    const QString identifier = reply.arguments().isEmpty() ? QString() : reply.arguments().first().toString();
    return ctlWriteOutput(identifier.toStdString() + "\n", "the new effect's identifier");
}

const CtlCommandRegistration exportRegistration{
    {"export", [](const CtlArguments &arguments) { return exportEffect(arguments.effect, arguments.file); }}};

const CtlCommandRegistration importRegistration{
    {"import", [](const CtlArguments &arguments) { return importEffect(arguments.file); }}};

} // namespace
