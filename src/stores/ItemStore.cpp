// TItemStore: parsing and formatting rows, the cell accessors, deleting and sorting.
#include "ItemStore.h"

#include "AtomicFile.h"
#include "ListFile.h"
#include "TextCase.h"

#include <algorithm>
#include <charconv>
#include <filesystem>

namespace stores {

TStoredItem TItemStore::parse(const std::string& line, bool withImage) const {
    // One field per column, plus a leading image index when withImage is set.
    const size_t count = size_t(columns) + (withImage ? 1 : 0);
    std::vector<std::string> fields = SplitLine(line, separator, count);
    TStoredItem item;
    size_t next = 0;
    if (withImage) {
        const std::string& field = fields[next++];
        int image = -1;
        const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), image);
        // The image must be a whole decimal number: "12" gives 12, while "12a" or an empty field
        // gives -1.
        item.ImageIndex = error == std::errc() && end == field.data() + field.size() ? image : -1;
    }
    item.Caption = DecodeField(fields[next++], separator);
    // Columns after the caption go to SubItems, so column k is SubItems[k-1], here and in
    // GetColumn.
    for (int k = 0; k < columns - 1; ++k)
        item.SubItems.push_back(DecodeField(fields[next++], separator));
    return item;
}

std::string TItemStore::format(const TStoredItem& item, bool withImage) const {
    std::string line;
    // The image index comes first as plain decimal, then the encoded caption and every stored
    // cell, joined by the separator.
    if (withImage)
        line = std::to_string(item.ImageIndex) + separator;
    line += EncodeField(item.Caption, separator);
    for (const std::string& cell : item.SubItems)
        line += separator + EncodeField(cell, separator);
    return line;
}

bool TItemStore::LoadItems(const std::string& path, bool withImage) {
    std::error_code error;
    // A missing file returns false and leaves the rows as they are.
    if (!std::filesystem::exists(path, error))
        return false;
    std::string bytes;
    const bool read = platform::ReadFileContents(path, bytes);
    // An unreadable file still clears the rows inside one view reset and then returns false.
    view().BeforeReset();
    records.clear();
    if (read)
        for (const std::string& line : SplitLines(DecodeFileText(bytes)))
            records.push_back(parse(line, withImage));
    view().AfterReset();
    return read;
}

std::string TItemStore::FileText(bool withImage) const {
    // Starts with a UTF-8 byte order mark; each row ends with CRLF.
    std::string text = "\xEF\xBB\xBF";
    for (const TStoredItem& item : records)
        text += format(item, withImage) + "\r\n";
    return text;
}

bool TItemStore::SaveItems(const std::string& path, bool withImage) const {
    return platform::ReplaceFileContents(path, FileText(withImage));
}

int TItemStore::AddLine(const std::string& line, bool withImage) {
    // The view is told the new row's index, the current count, before the append.
    view().BeforeInsert(ItemCount());
    records.push_back(parse(line, withImage));
    view().AfterInsert();
    return ItemCount() - 1;
}

int TItemStore::AddEmptyItem() {
    return AddLine({}, false);
}

const TStoredItem* TItemStore::Item(int row) const {
    // Out-of-range rows give null here; the other getters give an empty string or -1, and the
    // setters do nothing.
    return inRange(row) ? &records[size_t(row)] : nullptr;
}

void TItemStore::changed(int row) {
    view().RowChanged(row);
}

std::string TItemStore::GetCaption(int row) const {
    return inRange(row) ? records[size_t(row)].Caption : std::string();
}

void TItemStore::SetCaption(int row, const std::string& text) {
    if (!inRange(row))
        return;
    records[size_t(row)].Caption = text;
    changed(row);
}

std::string TItemStore::GetCell(int row, int subItem) const {
    if (!inRange(row) || subItem < 0 || size_t(subItem) >= records[size_t(row)].SubItems.size())
        return {};
    return records[size_t(row)].SubItems[size_t(subItem)];
}

void TItemStore::SetCell(const std::string& text, int row, int subItem) {
    if (!inRange(row) || subItem < 0)
        return;
    auto& cells = records[size_t(row)].SubItems;
    // Writing past the stored cells grows the row with empty cells up to subItem.
    if (cells.size() <= size_t(subItem))
        cells.resize(size_t(subItem) + 1);
    cells[size_t(subItem)] = text;
    changed(row);
}

std::string TItemStore::GetColumn(int row, int column) const {
    // Column 0 is the caption; column n is cell n-1.
    return column == 0 ? GetCaption(row) : GetCell(row, column - 1);
}

void TItemStore::SetColumn(int row, int column, const std::string& text) {
    if (column == 0)
        SetCaption(row, text);
    else
        SetCell(text, row, column - 1);
}

int TItemStore::GetImage(int row) const {
    return inRange(row) ? records[size_t(row)].ImageIndex : -1;
}

void TItemStore::SetImage(int row, int image) {
    if (!inRange(row))
        return;
    records[size_t(row)].ImageIndex = image;
    changed(row);
}

void TItemStore::SetEditing(int row, bool editing) {
    if (inRange(row))
        records[size_t(row)].Editing = editing;
}

int TItemStore::FindCaption(const std::string& text, int start) const {
    // A negative start is treated as 0; only exact caption matches count.
    for (int row = std::max(start, 0); row < ItemCount(); ++row)
        if (records[size_t(row)].Caption == text)
            return row;
    return -1;
}

int TItemStore::FindIgnoringCase(int column, const std::string& text) const {
    // The first row whose column matches under SameIgnoringAsciiCase wins; -1 if there is none.
    for (int row = 0; row < ItemCount(); ++row)
        if (SameIgnoringAsciiCase(GetColumn(row, column), text))
            return row;
    return -1;
}

std::vector<std::string> TItemStore::Lines(std::initializer_list<int> columns) const {
    std::vector<std::string> lines;
    lines.reserve(records.size());
    for (int row = 0; row < ItemCount(); ++row) {
        std::string line = GetCaption(row);
        for (const int column : columns)
            if (const std::string text = GetColumn(row, column); !text.empty())
                line += " | " + text;
        lines.push_back(std::move(line));
    }
    return lines;
}

void TItemStore::DeleteItem(int row) {
    if (!inRange(row))
        return;
    // Single removals tell the view the exact row; DeleteItems uses a full reset instead.
    view().BeforeRemove(row);
    records.erase(records.begin() + row);
    view().AfterRemove();
}

void TItemStore::DeleteItems(std::vector<int> rows) {
    std::sort(rows.begin(), rows.end());
    // Sorted and deduplicated, then erased from the highest row down so earlier erases don't shift
    // later ones: {3, 1, 3} becomes {1, 3}, and 3 is erased before 1; out-of-range rows are
    // skipped.
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    view().BeforeReset();
    for (auto row = rows.rbegin(); row != rows.rend(); ++row)
        if (inRange(*row))
            records.erase(records.begin() + *row);
    view().AfterReset();
}

void TItemStore::ClearItems() {
    view().BeforeReset();
    records.clear();
    view().AfterReset();
}

void TItemStore::SortItems(int column, TSortKey key, bool ascending) {
    auto cellOf = [column](const TStoredItem& item) -> const std::string* {
        if (column == 0)
            return &item.Caption;
        // Column k reads SubItems[k-1] only when the row has that many cells; otherwise it gives
        // null.
        return size_t(column) <= item.SubItems.size() ? &item.SubItems[size_t(column - 1)] : nullptr;
    };
    view().BeforeReset();
    // Stable merge sort: a row that lacks the column compares equal to all, which is no strict weak
    // order; merging stays within bounds whatever the comparison says.
    std::stable_sort(records.begin(), records.end(), [&](const TStoredItem& a, const TStoredItem& b) {
        const std::string *x = cellOf(a), *y = cellOf(b);
        if (!x || !y)
            return false;
        const int order = CompareCells(*x, *y, key);
        // Descending flips the test on the comparison's sign rather than reversing the result, so
        // rows with equal keys keep their order either way.
        return ascending ? order < 0 : order > 0;
    });
    view().AfterReset();
}

} // namespace stores
