#pragma once
// Records to JSON text and back: one object whose members are the record's fields, named
// as the fields, in declaration order, without line breaks. A text that is not a valid
// record (bad JSON, a missing member, a member of the wrong kind) reads as no record.
//
// Both ways go through the field traits of the registry, so a kind of field is written
// and read in one place for scene data and records alike.

#include <optional>
#include <string>
#include <string_view>

#include "platform/Registry.h"

namespace luma::RecordJson {

template <class T>
std::string write(const T& record) {
    RefContext none;
    // Names that are not UTF-8 are stored with U+FFFD in place of the bad bytes.
    return FieldTraits<T>::save(record, none).dump(-1, ' ', false, Json::error_handler_t::replace);
}

template <class T>
std::optional<T> read(std::string_view text) {
    Json j = Json::parse(text.begin(), text.end(), nullptr, false);
    if (j.is_discarded() || !j.is_object()) return std::nullopt;
    T out{};
    RefContext none;
    if (!FieldTraits<T>::load(out, j, none)) return std::nullopt;
    return out;
}

}  // namespace luma::RecordJson
