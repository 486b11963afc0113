#pragma once

#include "Effects/QVGammaTable.h"

#include <QWidget>

class TXEffectGroup;

// The red, green and blue transfer curves of a table, drawn over the input range: what a display
// will show with the edited effect.
class TXCurvePreview : public QWidget
{
    Q_OBJECT
public:
    explicit TXCurvePreview(QWidget *parent = nullptr);

    const QVGammaTable &table() const { return _table; }
    void setTable(const QVGammaTable &table);
    // The group applied to the base table of the first display it affects (identity without one).
    void showEffectGroup(const TXEffectGroup *group);
    // The base table of the first display the group affects, or none.
    static QVGammaTable baseTableForGroup(const TXEffectGroup &group);

    QSize sizeHint() const override { return {240, 170}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QVGammaTable _table = QVGammaTable::identity(256);
};
