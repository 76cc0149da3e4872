#pragma once

#include <cstddef>

// What the resident decoder tells the ARM instruction counter when
// DJVU320_DECODER_MARKS=1 (DecoderSettings::marks). The counter notes a
// write to descriptor -1000 - k as mark k, with the thread's and all
// threads' instructions so far; the write itself fails. The decoder marks
// each request's start and end, a connection arriving while it works ahead
// on the device (its signal, before the decoder gets to accept it: during a
// page's decode ahead, or during a strip of rows rendered ahead),
// and after the end the heap's peak so far, carried in the mark's number;
// the benchmark reads them back by the same numbers.
struct DecoderMarks {
    static constexpr int kRequestStart = 2;
    static constexpr int kRequestEnd = 1;
    static constexpr int kArrival = 3;
    static constexpr int kArrivalDuringRows = 4;
    // The heap's peak in KiB, as mark kHeapPeak + KiB.
    static constexpr int kHeapPeak = 1000000;
    static constexpr size_t kHeapPeakMostKib = 999999;

    // The mark that carries a peak of `bytes`, in whole KiB rounded up
    // (at most kHeapPeakMostKib).
    static constexpr int heapPeakMark(size_t bytes)
    {
        size_t kib = (bytes + 1023) / 1024;
        return kHeapPeak + static_cast<int>(kib < kHeapPeakMostKib ? kib : kHeapPeakMostKib);
    }
    // The KiB `mark` carries; -1 when it carries no heap peak.
    static constexpr long heapPeakKib(int mark)
    {
        return mark >= kHeapPeak && mark <= kHeapPeak + static_cast<int>(kHeapPeakMostKib) ? mark - kHeapPeak : -1;
    }

    // Mark `which`, when `wanted`.
    static void note(bool wanted, int which);
    // The heap's furthest extent since the program started, thread stacks
    // included, where the system layer keeps it (the device build's _sbrk);
    // 0 elsewhere.
    static size_t heapPeakBytes();
    // The heap peak's mark, when `wanted` and the peak is known.
    static void noteHeapPeak(bool wanted);
};
