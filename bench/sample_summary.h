// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

#pragma once

#include <QVector>

namespace PvoBench {

// Median and range of a few samples (rounds of a measurement).
class SampleSummary
{
public:
    SampleSummary() = default;
    explicit SampleSummary(QVector<double> samples);

    bool isEmpty() const { return m_count == 0; }
    int count() const { return m_count; }
    double median() const { return m_median; }
    double min() const { return m_min; }
    double max() const { return m_max; }

    static double medianOf(const QVector<double>& samples);

private:
    int m_count = 0;
    double m_median = 0;
    double m_min = 0;
    double m_max = 0;
};

} // namespace PvoBench
