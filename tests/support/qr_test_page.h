// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

#pragma once

#include <QByteArray>

namespace PvoTest {

// A stand-in for the online QR page: 135 x 135 of white that draws a QR-like
// code (25 x 25 modules of 5 px with a one-module quiet zone, three finder
// patterns) only when told, so that a test decides how long it stays white:
//   drawCode()       draws now; the title becomes "drawn"
//   clearCode()      white again; the title becomes "white"
// The finder pattern's outer ring covers page pixels 5..39 in x and y, so page
// pixel (7, 7) is dark once drawn.
inline QByteArray qrTestPageHtml()
{
    return QByteArrayLiteral(R"(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>white</title>
<style>html,body{margin:0;padding:0;background:#ffffff;overflow:hidden}canvas{display:block}</style>
</head><body><canvas id="code" width="135" height="135"></canvas>
<script>
(function () {
  var canvas = document.getElementById('code');
  var ctx = canvas.getContext('2d');
  var N = 25, M = 5, Q = 5;
  function module(x, y) { ctx.fillRect(Q + x * M, Q + y * M, M, M); }
  function finder(x, y) {
    ctx.fillRect(Q + x * M, Q + y * M, 7 * M, 7 * M);
    ctx.clearRect(Q + (x + 1) * M, Q + (y + 1) * M, 5 * M, 5 * M);
    ctx.fillRect(Q + (x + 2) * M, Q + (y + 2) * M, 3 * M, 3 * M);
  }
  function reserved(x, y) { return (x < 8 && y < 8) || (x >= N - 8 && y < 8) || (x < 8 && y >= N - 8); }
  window.drawCode = function () {
    ctx.clearRect(0, 0, canvas.width, canvas.height);
    ctx.fillStyle = '#000000';
    finder(0, 0); finder(N - 7, 0); finder(0, N - 7);
    for (var i = 8; i < N - 8; i += 2) { module(i, 6); module(6, i); }
    var seed = 20240601;
    for (var y = 0; y < N; ++y) {
      for (var x = 0; x < N; ++x) {
        seed = (Math.imul(seed, 1103515245) + 12345) & 0x7fffffff;
        if (!reserved(x, y) && x != 6 && y != 6 && ((seed >> 16) & 1)) module(x, y);
      }
    }
    document.title = 'drawn';
  };
  window.clearCode = function () {
    ctx.clearRect(0, 0, canvas.width, canvas.height);
    document.title = 'white';
  };
})();
</script></body></html>
)");
}

} // namespace PvoTest
