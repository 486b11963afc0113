/*
 * Moves effect groups between the library and effect document files. Saving and opening each show
 * a window-modal file panel and return at once; the work continues in the matching DidEnd method
 * when the panel finishes. File and raw data imports both end in _importDictionary, which adds the
 * group to the library, has the preferences controller show it and switch it on, and then hands
 * the same values to the editor if there is one. A document that cannot be read changes nothing in
 * the library.
 */
#include "Preferences/TXEffectDocumentController.h"

#include "Effects/TXEffectDocument.h"
#include "Effects/TXEffectGroup.h"
#include "Effects/TXEffectManager.h"
#include "Foundation/QVLocalization.h"
#include "Preferences/TXEffectEditorController.h"
#include "Preferences/TXPreferencesController.h"

#include <QFileDialog>
#include <QStandardPaths>

#include <optional>
#include <utility>

namespace {

TXEffectManager &library()
{
    return TXEffectManager::sharedEffectManager();
}

QString nameFilter()
{
    return QVLocalizedString("Tenebrix effects (*.%1)").arg(QLatin1String(TXEffectDocument::Extension));
}

} // namespace

// Holds only a reference, so the preferences controller must outlive this object.
TXEffectDocumentController::TXEffectDocumentController(TXPreferencesController &owner)
    : _owner(owner)
{
}

// --- Saving --------------------------------------------------------------------------------------

void TXEffectDocumentController::saveEffect()
{
    // The group is fixed when the panel opens, so the file gets this one even if the selection
    // differs by the time the panel finishes.
    _groupToSave = _owner.clickedOrSelectedEffectGroup();
    if (!_groupToSave)
        return;
    auto *panel = new QFileDialog(_owner.window(), QVLocalizedString("Save Effect"));
    panel->setAcceptMode(QFileDialog::AcceptSave);
    panel->setFileMode(QFileDialog::AnyFile);
    panel->setNameFilter(nameFilter());
    panel->setDefaultSuffix(QLatin1String(TXEffectDocument::Extension));
    panel->setDirectory(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    // A name cannot hold a slash on Linux.
    QString name = _groupToSave->name();
    name.replace(QLatin1Char('/'), QLatin1Char('-'));
    panel->selectFile(name + QLatin1Char('.') + QLatin1String(TXEffectDocument::Extension));
    panel->setWindowModality(Qt::WindowModal);
    panel->setAttribute(Qt::WA_DeleteOnClose);
    // Using this as the context drops the connection if the controller is destroyed while the
    // panel is open.
    connect(panel, &QFileDialog::finished, this, [this, panel](int result) { savePanelDidEnd(panel, result); });
    _panel = panel;
    panel->open();
}

void TXEffectDocumentController::savePanelDidEnd(QFileDialog *panel, int returnCode)
{
    // Emptied on every outcome, cancelling included, so the controller does not keep the group
    // alive after the panel has finished.
    const std::shared_ptr<TXEffectGroup> group = std::exchange(_groupToSave, nullptr);
    if (returnCode != QDialog::Accepted || !group || panel->selectedFiles().isEmpty())
        return;
    // With WA_DeleteOnClose, closing only schedules the deletion, so the panel's selection can
    // still be read below. It is closed first so that it is out of the way if an alert follows.
    panel->close();
    QString error;
    if (!TXEffectDocument::writeToFile(panel->selectedFiles().first(), group->dictionary(), &error)) {
        // The detailed reason goes to the log, while the user sees a fixed sentence.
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
    panel->setDirectory(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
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
    // The path is copied out before the import, which may show an alert, so nothing after this
    // depends on the panel still existing.
    const QString path = panel->selectedFiles().first();
    QString error;
    if (!openEffectFile(path, &error))
        _owner.showAlert(QVLocalizedString("The file is not an effect."), error);
}

// On failure the reader's reason is left in *error and nothing is imported. Success means the
// effect is already in the library and has been passed on to be switched on.
bool TXEffectDocumentController::openEffectFile(const QString &path, QString *error)
{
    const std::optional<QVPlistDictionary> dictionary = TXEffectDocument::readFromFile(path, error);
    if (!dictionary)
        return false;
    _importDictionary(*dictionary);
    return true;
}

std::shared_ptr<TXEffectGroup> TXEffectDocumentController::openEffectData(const QByteArray &data, QString *error)
{
    // The reason is collected locally because error may be null here; a caller that passes a
    // string gets it wrapped in a sentence.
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
    // The group has to be in the library before the owner is asked to show it and switch it on, so
    // the order of these calls matters.
    const std::shared_ptr<TXEffectGroup> group = library().addGroupWithDictionary(dictionary);
    _owner.showAddedEffect(group);
    _owner.switchEffectGroupOn(group);
}

std::shared_ptr<TXEffectGroup> TXEffectDocumentController::_importDictionary(const QVPlistDictionary &dictionary)
{
    addEffectWithDictionary(dictionary);
    // addEffectWithDictionary returns nothing, so the new group is taken from the end of the
    // library's list. This relies on additions being appended and on nothing else being added
    // during the calls above.
    const std::shared_ptr<TXEffectGroup> added = library().groups().back();
    // Before the window was ever loaded the document's values stay as they are.
    if (TXEffectEditorController *editor = _owner.effectEditor())
        editor->takeDocumentValues(dictionary);
    return added;
}
