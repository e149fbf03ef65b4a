// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

#include "zfont_size_manager.h"

#include <QFont>
#include <QWidget>

namespace Zek {
namespace Widget {

namespace {
// Maps size steps to pixel sizes, from 40 at index 0 down to 10 at index 9, and bind() applies one
// to a widget's font.
constexpr int PixelSizes[] = { 40, 30, 24, 20, 17, 15, 14, 12, 11, 10 };
constexpr int SizeTypeCount = int(sizeof(PixelSizes) / sizeof(PixelSizes[0]));
} // namespace

ZFontSizeManager::ZFontSizeManager(QObject* parent)
    : QObject(parent)
{
}

ZFontSizeManager* ZFontSizeManager::instance()
{
    static ZFontSizeManager manager;
    return &manager;
}

int ZFontSizeManager::pixelSize(int sizeType)
{
    // Out-of-range steps are clamped: -1 gives 40 and 12 gives 10.
    return PixelSizes[qBound(0, sizeType, SizeTypeCount - 1)];
}

void ZFontSizeManager::bind(QWidget* widget, int sizeType, int weight)
{
    if (!widget)
        return;
    QFont font = widget->font();
    font.setPixelSize(pixelSize(sizeType));
    // A negative weight keeps the one the widget's font already has.
    if (weight >= 0)
        font.setWeight(qBound(0, weight, 99));
    widget->setFont(font);
}

} // namespace Widget
} // namespace Zek
