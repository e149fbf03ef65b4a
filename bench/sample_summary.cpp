// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

#include "sample_summary.h"

#include <algorithm>

namespace PvoBench {

// Sorts its own copy of the samples, then reads minimum, maximum and median from it; an empty list
// leaves everything at zero.
SampleSummary::SampleSummary(QVector<double> samples)
    : m_count(samples.size())
{
    if (samples.isEmpty())
        return;
    std::sort(samples.begin(), samples.end());
    m_min = samples.constFirst();
    m_max = samples.constLast();
    const int half = samples.size() / 2;
    // For 1, 2, 4, 9 half is 2: (2 + 4) / 2.0 = 3.
    m_median = samples.size() % 2 ? samples.at(half) : (samples.at(half - 1) + samples.at(half)) / 2.0;
}

double SampleSummary::medianOf(const QVector<double>& samples)
{
    return SampleSummary(samples).median();
}

} // namespace PvoBench
