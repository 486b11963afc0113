/*
 * Carries the values of the edited effect between TXEffectGroup and the window's controls, in both
 * directions. A control's signal runs its change method, which asks the owner for the edited group
 * and writes into it; effectGroupDidChange reads the group and sets the controls. Sliders send
 * valueChanged for code and user alike, so _showing marks the time when their values come from the
 * effect. A hot key is checked for another use before it is stored, and takeDocumentValues passes
 * an imported document through the same setters.
 */
#include "Preferences/TXEffectEditorController.h"

#include "ui_TenebrixPreferencePanel.h"

#include "Effects/TXColorFilterEffect.h"
#include "Effects/TXDimEffect.h"
#include "Effects/TXEffectGroup.h"
#include "HotKeys/GKHotKey.h"
#include "Menus/TXScreenOptionMenuManager.h"
#include "Preferences/TXEffectScheduleController.h"
#include "Preferences/TXHotKeyPreferencesController.h"
#include "Preferences/TXPreferencesController.h"

#include <QMenu>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// Slider positions per unit of the stored value: the sliders count in what the user reads and a
// screen reader says, percent dimmer, percent vivid and degrees of hue.
constexpr double kDimScale = -100.0;
// A vividness of 0.35 stands at position 35, and position 35 is stored as 0.35.
constexpr double kVividnessScale = 100.0;
constexpr double kHueScale = 1.0;

// The order is that of the effects array in _setTransformSelected, which these values index;
// change both together.
enum Transform { Invert, Overexposure, HDTVLuminance, Dim, ColorFilter };

// Rounds to the nearest position: a dim level of -0.3 times -100 gives 30. Values that are not
// finite give 0. The bound of a million leaves at most 1e8 after scaling, which fits an int, and
// the slider then applies its own range.
int sliderPosition(double value, double scale)
{
    if (!std::isfinite(value))
        return 0;
    return static_cast<int>(std::lround(std::clamp(value, -1e6, 1e6) * scale));
}

// A stored number of a document; none when absent, not a number or not finite.
std::optional<float> documentFloat(const QVPlistDictionary &dictionary, const QString &key)
{
    const QVPlistValue value = dictionary.value(key);
    if (!value.isNumber())
        return std::nullopt;
    const double number = value.toReal();
    if (!std::isfinite(number))
        return std::nullopt;
    // Bounded before the conversion, because a double beyond float's range has no defined result
    // there: 1e300 comes out as 1e6. The narrower limits of each value are left to the setters.
    return static_cast<float>(std::clamp(number, -1e6, 1e6));
}

} // namespace

TXEffectEditorController::TXEffectEditorController(TXPreferencesController &owner, Ui::TenebrixPreferencePanel &ui)
    : _owner(owner)
    , _ui(ui)
{
    // The check boxes use clicked, which the user's action sends and setChecked does not, so
    // showing an effect stores nothing back through them.
    connect(_ui.invertScreen, &QCheckBox::clicked, this, [this] { changeInvert(); });
    connect(_ui.hideStripes, &QCheckBox::clicked, this, [this] { changeHideStripes(); });
    connect(_ui.hdtvLuminance, &QCheckBox::clicked, this, [this] { changeHDTVLuminance(); });
    connect(_ui.dimCheckbox, &QCheckBox::clicked, this, [this] { changeDim(); });
    connect(_ui.colorFilterCheckbox, &QCheckBox::clicked, this, [this] { changeColorFilter(); });
    // valueChanged also comes from setValue. It is used so that keyboard, wheel and dragging all
    // count, and the change methods check _showing to tell the two causes apart.
    connect(_ui.dimLevel, &QSlider::valueChanged, this, [this] { changeDimLevel(); });
    connect(_ui.colorFilterHue, &QSlider::valueChanged, this, [this] { changeColorFilterHue(); });
    connect(_ui.colorFilterVividness, &QSlider::valueChanged, this, [this] { changeColorFilterVividness(); });
    connect(_ui.clearEffectsOnOtherScreensCheckbox, &QCheckBox::clicked, this,
            [this] { changeClearEffectOnOtherScreens(); });
    connect(_ui.hotKeyField, &GKHotKeyTextField::editingEnded, this, [this] { changeHotKey(); });
    connect(_ui.removeHotKeyButton, &QToolButton::clicked, this, [this] { removeHotKey(); });

    // The affected screens: the button's menu, whose first item stands for the button's title.
    auto *screensMenu = new QMenu(_ui.affectedScreens);
    // This item is not shown in the menu; it holds the title, and each change of it is copied to
    // the button. It is connected before the menu manager exists, so a title set from the start
    // gets through.
    QAction *titleItem = screensMenu->addAction(QString());
    titleItem->setVisible(false);
    connect(titleItem, &QAction::changed, _ui.affectedScreens,
            [button = _ui.affectedScreens, titleItem] { button->setText(titleItem->text()); });
    _ui.affectedScreens->setMenu(screensMenu);
    _screensMenuManager =
        std::make_unique<TXScreenOptionMenuManager>(screensMenu, titleItem, titleItem, true, false, 0);

    // The three sliders start at one edge: their captions take the widest one's width.
    const int captionWidth = std::max({_ui.dimCheckbox->sizeHint().width(), _ui.colorFilterCheckbox->sizeHint().width(),
                                       _ui.hueLabel->sizeHint().width()});
    // Measured at run time because the widths depend on the language and the font. The casts give
    // the list one element type.
    for (QWidget *caption : {static_cast<QWidget *>(_ui.dimCheckbox), static_cast<QWidget *>(_ui.colorFilterCheckbox),
                             static_cast<QWidget *>(_ui.hueLabel)})
        caption->setMinimumWidth(captionWidth);

    _schedule = std::make_unique<TXEffectScheduleController>(owner, ui);
    // Starts with the message label hidden.
    _showHotKeyMessage({});

    // The captions name the colours of the hue scale: they keep them in light and dark palettes.
    const std::pair<QLabel *, QColor> captions[] = {{_ui.redLabel, QColor(224, 48, 48)},
                                                    {_ui.greenLabel, QColor(40, 170, 70)},
                                                    {_ui.blueLabel, QColor(60, 110, 250)}};
    for (const auto &[label, color] : captions) {
        QPalette palette = label->palette();
        // Only the text colour is set; the other roles still follow the inherited palette.
        palette.setColor(QPalette::WindowText, color);
        label->setPalette(palette);
        QFont font = label->font();
        font.setBold(true);
        label->setFont(font);
    }
}

// Defined here, where the schedule controller and the menu manager are complete types, as
// destroying the unique_ptr members requires.
TXEffectEditorController::~TXEffectEditorController() = default;

// --- Transforms ----------------------------------------------------------------------------------

void TXEffectEditorController::_setTransformSelected(int which, bool selected)
{
    TXEffectGroup *group = _owner.editedGroup().get();
    if (!group)
        return;
    TXEffect *effects[] = {group->invertEffect(), group->overexposureEffect(), group->hdtvLuminanceEffect(),
                           group->dimEffect(), group->colorFilterEffect()};
    // which must be one of the Transform values; it is not checked against the array.
    effects[which]->setSelected(selected);
    _owner.setNoEffectComfirmed(false);
}

void TXEffectEditorController::changeInvert() { _setTransformSelected(Invert, _ui.invertScreen->isChecked()); }
void TXEffectEditorController::changeHideStripes()
{
    _setTransformSelected(Overexposure, _ui.hideStripes->isChecked());
}
void TXEffectEditorController::changeHDTVLuminance()
{
    _setTransformSelected(HDTVLuminance, _ui.hdtvLuminance->isChecked());
}
void TXEffectEditorController::changeDim() { _setTransformSelected(Dim, _ui.dimCheckbox->isChecked()); }
void TXEffectEditorController::changeColorFilter()
{
    _setTransformSelected(ColorFilter, _ui.colorFilterCheckbox->isChecked());
}

// Position 30 becomes a level of 30 / -100 = -0.3. Without the _showing check, merely displaying
// an effect would round it: a level of -0.333 shows as 33 and would be stored back as -0.33.
void TXEffectEditorController::changeDimLevel()
{
    if (TXEffectGroup *group = _owner.editedGroup().get(); group && !_showing)
        group->dimEffect()->setLevel(static_cast<float>(_ui.dimLevel->value() / kDimScale));
}

void TXEffectEditorController::changeColorFilterHue()
{
    // One position is one degree, so a hue of 210.4 keeps its fraction only as long as the
    // slider's own setValue is ignored here.
    if (TXEffectGroup *group = _owner.editedGroup().get(); group && !_showing)
        group->colorFilterEffect()->setHue(static_cast<float>(_ui.colorFilterHue->value() / kHueScale));
}

void TXEffectEditorController::changeColorFilterVividness()
{
    if (TXEffectGroup *group = _owner.editedGroup().get(); group && !_showing)
        group->colorFilterEffect()->setVividness(static_cast<float>(_ui.colorFilterVividness->value() / kVividnessScale));
}

// --- Screens and hot key -------------------------------------------------------------------------

void TXEffectEditorController::changeClearEffectOnOtherScreens()
{
    if (TXEffectGroup *group = _owner.editedGroup().get())
        group->setClearEffectOnOtherScreens(_ui.clearEffectsOnOtherScreensCheckbox->isChecked());
}

void TXEffectEditorController::changeHotKey()
{
    // With no effect being edited there is nowhere to store the key, so the recorded combination
    // is left alone.
    TXEffectGroup *group = _owner.editedGroup().get();
    if (!group)
        return;
    // Null when the field holds no combination. That counts as unused, so the effect's hot key is
    // then cleared.
    const std::shared_ptr<GKHotKey> recorded = _ui.hotKeyField->hotKey();
    // A combination that already does something else is not taken: one key, one action.
    const QString use = recorded ? TXHotKeyPreferencesController::hotKeyUse(*recorded, group, QString()) : QString();
    _showHotKeyMessage(use);
    // Remembers whose message this is, so that effectGroupDidChange removes it when another effect
    // is edited but leaves it during updates of the same one.
    _hotKeyMessageGroup = group;
    if (use.isEmpty())
        group->setHotKey(recorded);
    else
        _ui.hotKeyField->setHotKey(group->hotKey());
    // effectGroupDidChange skips the field while it has the focus; giving the focus up lets later
    // changes of the hot key show again.
    if (_ui.hotKeyField->hasFocus())
        _ui.hotKeyField->clearFocus();
    // Shown as the system took it (or refused it) once registered.
    _ui.hotKeyField->setHotKey(group->hotKey());
}

void TXEffectEditorController::_showHotKeyMessage(const QString &message)
{
    _ui.hotKeyMessageLabel->setText(message);
    _ui.hotKeyMessageLabel->setHidden(message.isEmpty());
}

void TXEffectEditorController::removeHotKey()
{
    // The message speaks of a combination that was refused earlier, so it goes along with the key.
    // The field itself is brought up to date by effectGroupDidChange.
    _showHotKeyMessage({});
    if (TXEffectGroup *group = _owner.editedGroup().get())
        group->setHotKey(nullptr);
}

// --- Showing the effect --------------------------------------------------------------------------

void TXEffectEditorController::effectGroupDidChange()
{
    const std::shared_ptr<TXEffectGroup> edited = _owner.editedGroup();
    const bool editing = edited != nullptr;
    // The remembered pointer is only compared, not followed, so it may outlast its effect.
    if (edited.get() != _hotKeyMessageGroup)
        _showHotKeyMessage({});
    _ui.noEffectMessageLabel->setHidden(editing);
    _ui.effectEditingColumn1->setHidden(!editing);
    _ui.effectEditingColumn2->setHidden(!editing);
    _ui.effectEditingColumnSeparator->setHidden(!editing);
    // With nothing to edit, the hidden controls keep their last values; they are set again when an
    // effect is chosen.
    if (!editing)
        return;

    TXEffectGroup &group = *edited;
    // From here until it is reset, valueChanged from the setValue calls below is ignored by the
    // three slider methods.
    _showing = true;
    _ui.invertScreen->setChecked(group.invertEffect()->isSelected());
    _ui.hideStripes->setChecked(group.overexposureEffect()->isSelected());
    _ui.hdtvLuminance->setChecked(group.hdtvLuminanceEffect()->isSelected());
    _ui.dimCheckbox->setChecked(group.dimEffect()->isSelected());
    _ui.colorFilterCheckbox->setChecked(group.colorFilterEffect()->isSelected());
    // A slider being dragged keeps the position under the pointer.
    if (!_ui.colorFilterHue->isSliderDown())
        _ui.colorFilterHue->setValue(sliderPosition(group.colorFilterEffect()->hue(), kHueScale));
    if (!_ui.colorFilterVividness->isSliderDown())
        _ui.colorFilterVividness->setValue(sliderPosition(group.colorFilterEffect()->vividness(), kVividnessScale));
    if (!_ui.dimLevel->isSliderDown())
        _ui.dimLevel->setValue(sliderPosition(group.dimEffect()->level(), kDimScale));
    _ui.clearEffectsOnOtherScreensCheckbox->setChecked(group.clearEffectOnOtherScreens());
    _showing = false;
    _schedule->showEffectGroup(group);

    const std::shared_ptr<GKHotKey> hotKey = group.hotKey();
    // A field with the focus may be in the middle of recording, and setting it now would overwrite
    // the user's input.
    if (!_ui.hotKeyField->hasFocus())
        _ui.hotKeyField->setHotKey(hotKey);
    _ui.removeHotKeyButton->setHidden(!hotKey);
    _screensMenuManager->setEffectGroup(edited);
    _ui.curvePreview->showEffectGroup(edited.get());
}

void TXEffectEditorController::takeDocumentValues(const QVPlistDictionary &dictionary)
{
    // The three transforms without a level come from these flags. Dimming and the colour filter
    // are decided by their levels further down.
    const std::pair<QCheckBox *, QString> boxes[] = {{_ui.invertScreen, QStringLiteral("InvertScreen")},
                                                     {_ui.hideStripes, QStringLiteral("Overexposure")},
                                                     {_ui.hdtvLuminance, QStringLiteral("HDTVLuminance")}};
    for (const auto &[box, key] : boxes) {
        const QVPlistValue value = dictionary.value(key);
        // An absent key or a value of another type, such as the number 1, leaves the box
        // unchecked.
        box->setChecked(value.type() == QVPlistValue::Type::Bool && value.toBool());
    }
    // setChecked sends no clicked signal, so the methods are called by hand. They write into the
    // edited effect, which therefore has to be the imported one already.
    changeInvert();
    changeHideStripes();
    changeHDTVLuminance();
    // The levels go through the transforms' setters as the sliders' would, at full precision (a
    // slider counts in whole percent and degrees): wrapped, bounded, and deciding the flags. A
    // value the document lacks, or one that is no number, is what the effect reads without it.
    TXEffectGroup *group = _owner.editedGroup().get();
    if (!group)
        return;
    TXColorFilterEffect *tint = group->colorFilterEffect();
    TXDimEffect *dim = group->dimEffect();
    // value_or hands the setter the effect's own value when the document has none, so the setter's
    // rules run in that case as well.
    tint->setHue(documentFloat(dictionary, QStringLiteral("ColorFilterHue")).value_or(tint->hue()));
    tint->setVividness(documentFloat(dictionary, QStringLiteral("ColorFilterVividness")).value_or(tint->vividness()));
    dim->setLevel(documentFloat(dictionary, QStringLiteral("DimLevel")).value_or(dim->level()));
}
