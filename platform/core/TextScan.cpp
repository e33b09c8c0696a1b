/*
 * Counts and searches UTF-16 units with SSE2 where it is compiled in, then finishes with a plain
 * loop that also does the whole work elsewhere. The vector loops run only while a full step fits
 * in the text, so they never read past its end, and they leave their index where the plain loop
 * takes over.
 */
#include "platform/core/TextScan.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace platform::TextScan {

namespace {

#if defined(__SSE2__)
constexpr qsizetype kLanes = 8;
// Whole vectors counted per block: 32 vectors of 8 lanes, so that no lane
// of the sum passes 32 before it is added up.
constexpr qsizetype kBlockVectors = 32;
constexpr qsizetype kBlock = kLanes * kBlockVectors;

__m128i load(const char16_t* p)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// The units of p[0, kBlock) equal to the pattern.
qsizetype countBlock(const char16_t* p, __m128i pattern)
{
    __m128i sum = _mm_setzero_si128();
    // An equal lane compares as all ones, which is -1, so subtracting it adds one to that lane's
    // count.
    for (qsizetype v = 0; v < kBlockVectors; ++v)
        sum = _mm_sub_epi16(sum, _mm_cmpeq_epi16(load(p + v * kLanes), pattern));
    // Eight lanes of at most kBlockVectors: added pairwise into 32 bits.
    sum = _mm_madd_epi16(sum, _mm_set1_epi16(1));
    // Folds four sums into one: the halves are swapped and added, then the neighbours, which
    // leaves the total, at most 256, in the lowest lane.
    sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, _MM_SHUFFLE(1, 0, 3, 2)));
    sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, _MM_SHUFFLE(2, 3, 0, 1)));
    return _mm_cvtsi128_si32(sum);
}
#endif

qsizetype countScalar(const char16_t* p, qsizetype n, char16_t unit)
{
    qsizetype c = 0;
    for (qsizetype i = 0; i < n; ++i)
        c += p[i] == unit;
    return c;
}

} // namespace

qsizetype count(QStringView text, char16_t unit)
{
    const char16_t* p = text.utf16();
    const qsizetype n = text.size();
    qsizetype i = 0;
    qsizetype c = 0;
#if defined(__SSE2__)
    const __m128i pattern = _mm_set1_epi16(short(unit));
    // A text of 600 units takes two blocks of 256 here and leaves 88 to countScalar().
    for (; i + kBlock <= n; i += kBlock)
        c += countBlock(p + i, pattern);
#endif
    return c + countScalar(p + i, n - i, unit);
}

std::pair<qsizetype, qsizetype> afterNewlines(QStringView text, qsizetype n)
{
    if (n <= 0)
        return {0, 0};
    const char16_t* p = text.utf16();
    const qsizetype size = text.size();
    qsizetype i = 0;
    qsizetype seen = 0;
#if defined(__SSE2__)
    // Whole blocks while the newline sought is not in them.
    const __m128i pattern = _mm_set1_epi16(short(u'\n'));
    for (; i + kBlock <= size; i += kBlock) {
        const qsizetype inBlock = countBlock(p + i, pattern);
        // The block with the newline sought is left to the loop below, which finds its place: with
        // n = 5, seen = 3 and inBlock = 2, i stays at the block's start.
        if (seen + inBlock >= n)
            break;
        seen += inBlock;
    }
#endif
    for (; i < size; ++i) {
        if (p[i] == u'\n' && ++seen == n)
            return {i + 1, n};
    }
    return {size, seen};
}

bool containsAny(QStringView text, const char16_t* set, int count)
{
    const char16_t* p = text.utf16();
    const qsizetype n = text.size();
    qsizetype i = 0;
#if defined(__SSE2__)
    // The pattern array holds eight; a larger set goes to the plain loop, as does an empty one,
    // which matches nothing.
    if (count > 0 && count <= 8) {
        __m128i patterns[8];
        for (int k = 0; k < count; ++k)
            patterns[k] = _mm_set1_epi16(short(set[k]));
        for (; i + kLanes <= n; i += kLanes) {
            const __m128i units = load(p + i);
            __m128i hit = _mm_cmpeq_epi16(units, patterns[0]);
            for (int k = 1; k < count; ++k)
                hit = _mm_or_si128(hit, _mm_cmpeq_epi16(units, patterns[k]));
            if (_mm_movemask_epi8(hit))
                return true;
        }
    }
#endif
    for (; i < n; ++i) {
        if (std::find(set, set + count, p[i]) != set + count)
            return true;
    }
    return false;
}

} // namespace platform::TextScan
