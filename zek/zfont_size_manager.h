// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

#pragma once

#include <QObject>
#include <QPointer>
#include <QVector>

class QWidget;

namespace Zek {
namespace Widget {

// Gives widgets the toolkit's font sizes by size type. Size types run from
// 0 (largest) to 9 (smallest); each maps to one fixed pixel size.
class ZFontSizeManager : public QObject
{
    Q_OBJECT

public:
    static ZFontSizeManager* instance();

    void bind(QWidget* widget, int sizeType, int weight = -1);
    static int pixelSize(int sizeType);

private:
    explicit ZFontSizeManager(QObject* parent = nullptr);
};

} // namespace Widget
} // namespace Zek
