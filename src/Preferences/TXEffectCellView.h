#pragma once

#include <QWidget>

#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class TXEffectGroup;
namespace Ui {
class EffectCell;
}

// One row of the effect list: a check box that shows and switches whether the effect is on, its
// name (edited in place while renaming) and three lines saying what it does, when and where. The
// row keeps itself current from the effect's changes and from every activation change.
class TXEffectCellView : public QWidget
{
    Q_OBJECT
public:
    explicit TXEffectCellView(QWidget *parent = nullptr);
    ~TXEffectCellView() override;

    std::shared_ptr<TXEffectGroup> effectGroup() const { return _effectGroup; }
    void setEffectGroup(const std::shared_ptr<TXEffectGroup> &group);

    void activateEffect();
    // Rebuilds the row from the effect; there must be one.
    void effectStateDidChange();
    void editEffectName();
    void endEditingName();
    bool isEditingName() const { return _editingName; }

    QCheckBox *activationButton() const;
    QLineEdit *nameField() const;
    QLabel *effectDescriptionLabel() const;
    QLabel *activationDescriptionLabel() const;
    QLabel *screensDescriptionLabel() const;

    // The three description lines, as the row shows them.
    static QString effectDescription(const TXEffectGroup &group);
    static QString activationDescription(const TXEffectGroup &group);
    static QString screensDescription(const TXEffectGroup &group);
    // The locale's short time format, hours and minutes only.
    static QString shortTimeFormat();

signals:
    // The row shows something new: name, state or one of its lines.
    void rowDidChange();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _setNameEditable(bool editable);

    std::unique_ptr<Ui::EffectCell> _ui;
    std::shared_ptr<TXEffectGroup> _effectGroup;
    bool _editingName = false;
};
