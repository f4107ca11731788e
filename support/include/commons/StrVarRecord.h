// The record of a published value's data (IFM_STRVAR sub-code 6, through
// object 19 to the publishing module): the asker fills kind, text and
// bufferSize; the publisher answers length and number. The text is copied
// only when it and its zero fit into bufferSize bytes; the length (without
// the zero) is told in every case, so an asker can retry with room enough.
#pragma once

#include <cstddef>
#include <cstdint>

struct STRVAR_DataRecord {
    int32_t kind;  // 0: the value's text and number
    char* text;    // or null: only the length and number are wanted
    int32_t length;
    int32_t number;
    int32_t bufferSize;
};
static_assert(offsetof(STRVAR_DataRecord, text) == 8);
static_assert(offsetof(STRVAR_DataRecord, length) == 16);
static_assert(offsetof(STRVAR_DataRecord, number) == 20);
static_assert(offsetof(STRVAR_DataRecord, bufferSize) == 24);
