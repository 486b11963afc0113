/*
 * Writes a chosen effect to a document file and turns documents into new effects in the library.
 * Both file panels open without blocking: saveEffect and restoreEffect return at once, and the
 * work goes on in savePanelDidEnd and openPanelDidEnd. The effect to save waits in _groupToSave
 * between the two steps. Files and raw data are read by separate calls and meet in
 * _importDictionary, which settles the name and the hot key before the effect is added, shown and
 * switched on.
 */
#include "Preferences/TXEffectDocumentController.h"

#include "Effects/TXEffectDocument.h"
#include "Effects/TXEffectGroup.h"
#include "Effects/TXEffectManager.h"
#include "Foundation/QVLocalization.h"
#include "Foundation/QVUserDefaults.h"
#include "HotKeys/GKHotKey.h"
#include "Preferences/TXEffectEditorController.h"
#include "Preferences/TXHotKeyPreferencesController.h"
#include "Preferences/TXPreferencesController.h"
#include "Preferences/TXPreferencesShared.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

#include <algorithm>
#include <optional>
#include <utility>

namespace {

using TXPreferencesShared::library;

const QString kDocumentFolder = QStringLiteral("TXEffectDocumentFolder");

// Saving and opening start in one folder: where a document was last saved or opened, at first
// the user's documents folder.
QString documentFolder()
{
    const QString last = QVUserDefaults::standardUserDefaults().stringForKey(kDocumentFolder);
    // The stored folder may have been removed or unmounted since, so it counts only while it is
    // still a directory.
    if (!last.isEmpty() && QFileInfo(last).isDir())
        return last;
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

void rememberDocumentFolder(const QString &file)
{
    QVUserDefaults::standardUserDefaults().setObject(kDocumentFolder, QVPlistValue(QFileInfo(file).absolutePath()));
}

QString nameFilter()
{
    // The bracketed part is the pattern QFileDialog filters by, so a translation has to keep it
    // together with its %1.
    return QVLocalizedString("Tenebrix effects (*.%1)").arg(QLatin1String(TXEffectDocument::Extension));
}

} // namespace

TXEffectDocumentController::TXEffectDocumentController(TXPreferencesController &owner)
    : _owner(owner)
{
}

// --- Saving --------------------------------------------------------------------------------------

void TXEffectDocumentController::saveEffect()
{
    // Held by shared pointer until the panel ends: the effect outlives a removal from the library
    // meanwhile, and a new selection does not change what gets saved.
    _groupToSave = _owner.clickedOrSelectedEffectGroup();
    if (!_groupToSave)
        return;
    auto *panel = new QFileDialog(_owner.window(), QVLocalizedString("Save Effect"));
    panel->setAcceptMode(QFileDialog::AcceptSave);
    panel->setFileMode(QFileDialog::AnyFile);
    panel->setNameFilter(nameFilter());
    panel->setDefaultSuffix(QLatin1String(TXEffectDocument::Extension));
    panel->setDirectory(documentFolder());
    // A name cannot hold a slash on Linux.
    QString name = _groupToSave->name();
    // An effect named "Day/Night" is offered as the file "Day-Night" plus the extension; the
    // effect keeps its own name.
    name.replace(QLatin1Char('/'), QLatin1Char('-'));
    panel->selectFile(name + QLatin1Char('.') + QLatin1String(TXEffectDocument::Extension));
    panel->setWindowModality(Qt::WindowModal);
    panel->setAttribute(Qt::WA_DeleteOnClose);
    connect(panel, &QFileDialog::finished, this, [this, panel](int result) { savePanelDidEnd(panel, result); });
    // _panel is a QPointer and turns null when the dialog deletes itself, so openPanel() does not
    // return a dangling pointer.
    _panel = panel;
    panel->open();
}

void TXEffectDocumentController::savePanelDidEnd(QFileDialog *panel, int returnCode)
{
    // Taken out before the checks, so a cancelled panel releases the effect too.
    const std::shared_ptr<TXEffectGroup> group = std::exchange(_groupToSave, nullptr);
    if (returnCode != QDialog::Accepted || !group || panel->selectedFiles().isEmpty())
        return;
    // WA_DeleteOnClose deletes through the event loop, so the panel can still be asked for its
    // files after close().
    panel->close();
    // Remembered before the write, so the next panel starts here even when the write fails.
    rememberDocumentFolder(panel->selectedFiles().first());
    QString error;
    if (!TXEffectDocument::writeToFile(panel->selectedFiles().first(), TXEffectDocument::dictionaryForEffect(*group), &error)) {
        qWarning("%s", qPrintable(error));
        _owner.showAlert(QVLocalizedString("Saving failed"),
                         QVLocalizedString("Could not save settings at this location."));
    }
}

QFileDialog *TXEffectDocumentController::openPanel() const
{
    return _panel;
}

// --- Opening -------------------------------------------------------------------------------------

void TXEffectDocumentController::restoreEffect()
{
    auto *panel = new QFileDialog(_owner.window(), QVLocalizedString("Open Effect"));
    panel->setAcceptMode(QFileDialog::AcceptOpen);
    panel->setFileMode(QFileDialog::ExistingFile);
    panel->setNameFilter(nameFilter());
    panel->setDirectory(documentFolder());
    panel->setWindowModality(Qt::WindowModal);
    panel->setAttribute(Qt::WA_DeleteOnClose);
    connect(panel, &QFileDialog::finished, this, [this, panel](int result) { openPanelDidEnd(panel, result); });
    _panel = panel;
    panel->open();
}

void TXEffectDocumentController::openPanelDidEnd(QFileDialog *panel, int returnCode)
{
    if (returnCode != QDialog::Accepted || panel->selectedFiles().isEmpty())
        return;
    panel->close();
    const QString path = panel->selectedFiles().first();
    rememberDocumentFolder(path);
    QString error;
    if (!openEffectFile(path, &error))
        _owner.showAlert(QVLocalizedString("The file is not an effect."), error);
}

bool TXEffectDocumentController::openEffectFile(const QString &path, QString *error)
{
    // The error pointer is handed on as it came, null included. Without a dictionary nothing is
    // imported.
    const std::optional<QVPlistDictionary> dictionary = TXEffectDocument::readFromFile(path, error);
    if (!dictionary)
        return false;
    _importDictionary(*dictionary);
    return true;
}

std::shared_ptr<TXEffectGroup> TXEffectDocumentController::openEffectData(const QByteArray &data, QString *error)
{
    // The reason is collected locally because the caller may pass no error pointer, and because it
    // is wrapped in a longer message.
    QString why;
    const std::optional<QVPlistDictionary> dictionary = TXEffectDocument::readFromData(data, &why);
    if (!dictionary) {
        if (error)
            *error = QVLocalizedString("not an effect document: %1").arg(why);
        return nullptr;
    }
    return _importDictionary(*dictionary);
}

// --- Importing -----------------------------------------------------------------------------------

void TXEffectDocumentController::addEffectWithDictionary(const QVPlistDictionary &dictionary)
{
    // The group must be in the library before it is shown: the list takes the library's last index
    // as the new row.
    const std::shared_ptr<TXEffectGroup> group = library().addGroupWithDictionary(dictionary);
    _owner.showAddedEffect(group);
    _owner.switchEffectGroupOn(group);
}

// Compares whole names, case included, against the library as it is now; the name is not reserved,
// so the effect has to be added before the next name is asked for.
QString TXEffectDocumentController::freeEffectName(const QString &name)
{
    const auto taken = [](const QString &candidate) {
        const auto &groups = library().groups();
        return std::any_of(groups.begin(), groups.end(), [&](const auto &group) { return group->name() == candidate; });
    };
    if (!taken(name))
        return name;
    // "Night Reading" taken: "Night Reading 2"; "Night Reading 2" taken: "Night Reading 3".
    static const QRegularExpression numbered(QStringLiteral("^(.*\\S) (\\d{1,6})$"));
    QString base = name;
    int number = 2;
    // The pattern wants text, one space and one to six digits. "7" alone does not match and
    // becomes "7 2". Six digits keep the sum within int: 999999 goes on with 1000000.
    if (const QRegularExpressionMatch match = numbered.match(name); match.hasMatch()) {
        base = match.captured(1);
        number = match.captured(2).toInt() + 1;
    }
    // The first gap wins: with "Dusk", "Dusk 2" and "Dusk 4" taken, "Dusk" becomes "Dusk 3".
    while (taken(QStringLiteral("%1 %2").arg(base).arg(number)))
        ++number;
    return QStringLiteral("%1 %2").arg(base).arg(number);
}

std::shared_ptr<TXEffectGroup> TXEffectDocumentController::_importDictionary(const QVPlistDictionary &document)
{
    // The caller's document stays untouched; the new name and a dropped hot key go into this copy.
    QVPlistDictionary dictionary = document;
    // Two rows of one name could not be told apart, in the list or by tenebrixctl.
    const TXEffectGroup incoming(document, true);
    dictionary.insert(QStringLiteral("TXEffectName"), freeEffectName(incoming.name()));
    // One key, one action: a key that already does something stays with what it does.
    QString keptFrom;
    if (const std::shared_ptr<GKHotKey> hotKey = incoming.hotKey()) {
        // An empty answer means the key is free and the document keeps it. Otherwise the text says
        // what uses the key, and it is shown to the user at the end.
        keptFrom = TXHotKeyPreferencesController::hotKeyUse(*hotKey, nullptr, QString());
        if (!keptFrom.isEmpty()) {
            dictionary.remove(QStringLiteral("HotKeyCode"));
            dictionary.remove(QStringLiteral("HotKeyModifiers"));
            dictionary.insert(QStringLiteral("UseHotKey"), false);
        }
    }
    // This has to come before takeDocumentValues below, which writes into whichever effect is
    // being edited, and showing the new effect is what makes it that one.
    addEffectWithDictionary(dictionary);
    // Relies on the library putting a new group at the end.
    const std::shared_ptr<TXEffectGroup> added = library().groups().back();
    // Before the window was ever loaded the document's values stay as they are.
    if (TXEffectEditorController *editor = _owner.effectEditor())
        editor->takeDocumentValues(dictionary);
    // Told last, when the effect exists and its final name can be quoted.
    if (!keptFrom.isEmpty()) {
        _owner.tellUser(QVLocalizedString("The opened effect has no hot key"),
                        QVLocalizedString("%1 The effect “%2” was added without it.").arg(keptFrom, added->name()));
    }
    return added;
}
