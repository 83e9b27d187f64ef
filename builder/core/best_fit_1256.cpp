// SPDX-License-Identifier: Apache-2.0
#include "keywright/best_fit_1256.h"

#include <algorithm>
#include <iterator>

namespace keywright {

namespace {

struct Run {
  char16_t first;
  char16_t last;
  char16_t to;
};

// Each character becomes the one of the same rank after `to`.
constexpr Run kCounting[] = {
    {0x0660, 0x0669, u'0'},  // Arabic-Indic digits as the digits 0 to 9
    {0xFF01, 0xFF5E, u'!'},  // fullwidth ASCII as ASCII
};

// Every character of a run becomes `to`. Persian digits (U+06F0 to U+06F9)
// are not listed: Windows turned them into "?", and they stay refused.
constexpr Run kSame[] = {
    {0x06CC, 0x06CC, 0x064A},  // Farsi yeh as the Arabic yeh (0xED)
    // The Arabic presentation forms whose letter the code page holds, as that
    // letter; scripts/password-best-fit.py derives these rows.
    {0xFB56, 0xFB59, 0x067E},  // peh
    {0xFB66, 0xFB69, 0x0679},  // tteh
    {0xFB7A, 0xFB7D, 0x0686},  // tcheh
    {0xFB88, 0xFB89, 0x0688},  // ddal
    {0xFB8A, 0xFB8B, 0x0698},  // jeh
    {0xFB8C, 0xFB8D, 0x0691},  // rreh
    {0xFB8E, 0xFB91, 0x06A9},  // keheh
    {0xFB92, 0xFB95, 0x06AF},  // gaf
    {0xFB9E, 0xFB9F, 0x06BA},  // noon ghunna
    {0xFBA6, 0xFBA9, 0x06C1},  // heh goal
    {0xFBAA, 0xFBAD, 0x06BE},  // heh doachashmee
    {0xFBAE, 0xFBAF, 0x06D2},  // yeh barree
    {0xFBE8, 0xFBE9, 0x0649},  // alef maksura
    {0xFE80, 0xFE80, 0x0621},  // hamza
    {0xFE81, 0xFE82, 0x0622},  // alef with madda above
    {0xFE83, 0xFE84, 0x0623},  // alef with hamza above
    {0xFE85, 0xFE86, 0x0624},  // waw with hamza above
    {0xFE87, 0xFE88, 0x0625},  // alef with hamza below
    {0xFE89, 0xFE8C, 0x0626},  // yeh with hamza above
    {0xFE8D, 0xFE8E, 0x0627},  // alef
    {0xFE8F, 0xFE92, 0x0628},  // beh
    {0xFE93, 0xFE94, 0x0629},  // teh marbuta
    {0xFE95, 0xFE98, 0x062A},  // teh
    {0xFE99, 0xFE9C, 0x062B},  // theh
    {0xFE9D, 0xFEA0, 0x062C},  // jeem
    {0xFEA1, 0xFEA4, 0x062D},  // hah
    {0xFEA5, 0xFEA8, 0x062E},  // khah
    {0xFEA9, 0xFEAA, 0x062F},  // dal
    {0xFEAB, 0xFEAC, 0x0630},  // thal
    {0xFEAD, 0xFEAE, 0x0631},  // reh
    {0xFEAF, 0xFEB0, 0x0632},  // zain
    {0xFEB1, 0xFEB4, 0x0633},  // seen
    {0xFEB5, 0xFEB8, 0x0634},  // sheen
    {0xFEB9, 0xFEBC, 0x0635},  // sad
    {0xFEBD, 0xFEC0, 0x0636},  // dad
    {0xFEC1, 0xFEC4, 0x0637},  // tah
    {0xFEC5, 0xFEC8, 0x0638},  // zah
    {0xFEC9, 0xFECC, 0x0639},  // ain
    {0xFECD, 0xFED0, 0x063A},  // ghain
    {0xFED1, 0xFED4, 0x0641},  // feh
    {0xFED5, 0xFED8, 0x0642},  // qaf
    {0xFED9, 0xFEDC, 0x0643},  // kaf
    {0xFEDD, 0xFEE0, 0x0644},  // lam
    {0xFEE1, 0xFEE4, 0x0645},  // meem
    {0xFEE5, 0xFEE8, 0x0646},  // noon
    {0xFEE9, 0xFEEC, 0x0647},  // heh
    {0xFEED, 0xFEEE, 0x0648},  // waw
    {0xFEEF, 0xFEF0, 0x0649},  // alef maksura
    {0xFEF1, 0xFEF4, 0x064A},  // yeh
};

}  // namespace

std::u16string BestFitWindows1256(std::u16string_view text) {
  std::u16string fitted(text);
  for (char16_t& c : fitted) {
    const auto within = [c](const Run& run) { return c >= run.first && c <= run.last; };
    if (const Run* counting = std::find_if(std::begin(kCounting), std::end(kCounting), within);
        counting != std::end(kCounting)) {
      c = static_cast<char16_t>(counting->to + (c - counting->first));
    } else if (const Run* same = std::find_if(std::begin(kSame), std::end(kSame), within); same != std::end(kSame)) {
      c = same->to;
    }
  }
  return fitted;
}

}  // namespace keywright
