#pragma once

#include <unicode/ubrk.h>
#include <unicode/utext.h>

#include "base/handle.h"

namespace charart {

// ICU's break iterators and texts have one owner each.
template <>
struct HandleTraits<UBreakIterator> {
    static void release(UBreakIterator* iterator) { ubrk_close(iterator); }
};

template <>
struct HandleTraits<UText> {
    static void release(UText* text) { utext_close(text); }
};

}  // namespace charart
