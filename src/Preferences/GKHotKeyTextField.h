#pragma once

#include "HotKeys/GKHotKey.h"

#include <QLineEdit>

#include <memory>

// A field that shows a hot key and records a new one from the keyboard while it has the focus.
// It only records: its owner reads hotKey() when editingEnded() comes and stores it.
class GKHotKeyTextField : public QLineEdit
{
    Q_OBJECT
public:
    explicit GKHotKeyTextField(QWidget *parent = nullptr);

    std::shared_ptr<GKHotKey> hotKey() const { return m_hotKey; }
    // Shows the upper-cased combination text; none shows an empty field, and so does one the
    // system refused, with the reason in its place.
    void setHotKey(std::shared_ptr<GKHotKey> hotKey);

    // The text is the hot key's business: these still work, but say so.
    void setStringValue(const QString &text);
    QString stringValue() const;

signals:
    // Recording ended: a combination was taken, cleared or put back, or the focus left.
    void editingEnded();

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    std::shared_ptr<GKHotKey> m_hotKey;
    QString m_hint;  // where the desktop grants no hot keys, what works instead
};
