/*
 * Gives the controls of a window accessible names from their visible text in two passes: labels
 * name their buddies first, then buttons take their own text. The set filled by the first pass
 * keeps the second from overwriting a name that came from a label.
 */
#include "Menus/TXAccessibleNames.h"

#include <QAbstractButton>
#include <QLabel>
#include <QSet>
#include <QString>
#include <QWidget>

#include <algorithm>

namespace {

void nameControl(QWidget *control, const QString &name)
{
    // The equality test also keeps a repeated run from copying the name into the description.
    if (name.isEmpty() || control->accessibleName() == name)
        return;
    if (!control->accessibleName().isEmpty() && control->accessibleDescription().isEmpty())
        control->setAccessibleDescription(control->accessibleName());
    control->setAccessibleName(name);
}

} // namespace

QString TXSpokenText(const QString &text)
{
    QString spoken;
    spoken.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // "Save && &Quit:" becomes "Save & Quit"; a lone ampersand at the very end is kept.
        if (text.at(i) == QLatin1Char('&') && i + 1 < text.size())
            ++i;  // "&&" is one ampersand, "&x" is x
        spoken.append(text.at(i));
    }
    spoken = spoken.trimmed();
    // One colon is removed, and the second trim drops a space before it, as in "Name :".
    if (spoken.endsWith(QLatin1Char(':')))
        spoken.chop(1);
    return spoken.trimmed();
}

void TXNameControlsAfterLabels(QWidget *window)
{
    QSet<QWidget *> labelled;
    for (QLabel *label : window->findChildren<QLabel *>()) {
        if (QWidget *buddy = label->buddy()) {
            nameControl(buddy, TXSpokenText(label->text()));
            labelled.insert(buddy);
        }
    }
    for (QAbstractButton *button : window->findChildren<QAbstractButton *>()) {
        // A pop-up button shows its value; its label says what it is.
        if (labelled.contains(button))
            continue;
        // Symbols ("+", "−") say nothing spoken; such buttons keep the name they were given.
        const QString text = TXSpokenText(button->text());
        const bool hasWord = std::any_of(text.begin(), text.end(), [](QChar c) { return c.isLetter(); });
        if (hasWord)
            nameControl(button, text);
    }
}
