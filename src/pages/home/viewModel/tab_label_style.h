#pragma once

#include "common/gadget_field.h"

#include <QColor>
#include <QObject>

// How a tab label is drawn: colour, point size and font weight.  QML reads
// the three by name (style.color, style.size, style.weight).
struct TabLabelStyle
{
    Q_GADGET
    QEV_FIELD(QColor, color)
    QEV_FIELD(int, size, 13)
    QEV_FIELD(int, weight, 400)

public:
    bool operator==(const TabLabelStyle &) const = default;
};

// The colours the tab rows share.
namespace tab_colors {
// Underline of the selected tab, in both themes.
inline QColor selectedIndicator() { return QColor::fromRgba(0xFF4D79FA); }
// Underline of every other tab: fully transparent.
inline QColor idleIndicator() { return QColor::fromRgba(0x00FFFFFF); }
// Light theme: selected and idle label colours.
inline QColor selectedLabel() { return QColor::fromRgba(0xFF363636); }
inline QColor idleLabel() { return QColor::fromRgba(0xFF999999); }
} // namespace tab_colors
