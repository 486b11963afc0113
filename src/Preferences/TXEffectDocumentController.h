#pragma once

#include "Foundation/QVPlistValue.h"

#include <QObject>
#include <QPointer>

#include <memory>

class QFileDialog;
class TXEffectGroup;
class TXPreferencesController;

// Effect documents in the preferences window: saving the chosen effect to a file, and opening
// documents (from the window, the file manager, the command line or the bus), each of which
// becomes a new effect that is switched on. Works before the window was ever shown. Owned by the
// window's controller.
class TXEffectDocumentController : public QObject
{
public:
    explicit TXEffectDocumentController(TXPreferencesController &owner);

    void saveEffect();
    void savePanelDidEnd(QFileDialog *panel, int returnCode);
    void restoreEffect();
    void openPanelDidEnd(QFileDialog *panel, int returnCode);
    // Imports the document; false, with the reason, when it is not an effect document.
    bool openEffectFile(const QString &path, QString *error = nullptr);
    // The same from a document's contents; the new effect, or none with the reason.
    std::shared_ptr<TXEffectGroup> openEffectData(const QByteArray &data, QString *error = nullptr);
    // A new effect from the dictionary, chosen and switched on.
    void addEffectWithDictionary(const QVPlistDictionary &dictionary);
    QFileDialog *openPanel() const;
    // The name itself while no effect has it, else the first free one of "Name 2", "Name 3"...
    // ("Name 2" taken goes on with "Name 3").
    static QString freeEffectName(const QString &name);

private:
    std::shared_ptr<TXEffectGroup> _importDictionary(const QVPlistDictionary &dictionary);

    TXPreferencesController &_owner;
    QPointer<QFileDialog> _panel;
    std::shared_ptr<TXEffectGroup> _groupToSave;
};
