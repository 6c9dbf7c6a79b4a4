// TItemStore: the rows of one stored list (the phone book, the call log, the web contacts, the
// forwarding list) and their file. A row is a caption (column 0), further cells (columns 1..) and an
// image number. Views follow it through TStoreListener. Qt-free; main thread only.
#pragma once

#include "SortKeys.h"

#include <string>
#include <vector>

namespace stores {

struct TStoredItem {
    int ImageIndex = -1;
    std::string Caption;
    std::vector<std::string> SubItems; // entry k is column k + 1
    bool Editing = false;              // being edited in place
};

// What a view of the store needs to stay in step; Before* comes before the rows change.
class TStoreListener {
public:
    virtual ~TStoreListener() = default;
    virtual void BeforeReset() {}
    virtual void AfterReset() {}
    virtual void BeforeInsert(int /*row*/) {}
    virtual void AfterInsert() {}
    virtual void BeforeRemove(int /*row*/) {}
    virtual void AfterRemove() {}
    virtual void RowChanged(int /*row*/) {}
};

class TItemStore {
public:
    // columns: the caption and the further cells.
    explicit TItemStore(int columns, char separator = ';') : columns(columns), separator(separator) {}

    void SetListener(TStoreListener* value) { listener = value; }
    int Columns() const { return columns; }

    // Replaces the rows by the file's lines. A missing file: false, nothing changes; an unreadable one:
    // false and no rows.
    bool LoadItems(const std::string& path, bool withImage);
    // Writes every row (replacing the file whole, never half-written); false when that failed.
    bool SaveItems(const std::string& path, bool withImage) const;
    // The file's text as SaveItems writes it.
    std::string FileText(bool withImage) const;

    // Appends a row parsed from a line of the file format; returns its row.
    int AddLine(const std::string& line, bool withImage);
    // Appends a row with empty texts and image -1; returns its row.
    int AddEmptyItem();
    int ItemCount() const { return int(records.size()); }
    const TStoredItem* Item(int row) const;

    // Out-of-range rows read empty (image -1) and are not written.
    std::string GetCaption(int row) const;
    void SetCaption(int row, const std::string& text);
    // Cell k is column k + 1. Setting grows the cells as needed; a negative k does nothing.
    std::string GetCell(int row, int subItem) const;
    void SetCell(const std::string& text, int row, int subItem);
    // Column 0 is the caption, column c the cell c - 1.
    std::string GetColumn(int row, int column) const;
    void SetColumn(int row, int column, const std::string& text);
    int GetImage(int row) const;
    void SetImage(int row, int image);
    void SetEditing(int row, bool editing);

    // The first row at or after start whose caption equals text exactly; -1 when none.
    int FindCaption(const std::string& text, int start = 0) const;
    // The first row whose column equals text, ignoring the case of ASCII letters; -1 when none.
    int FindIgnoringCase(int column, const std::string& text) const;
    // One line a row: the caption, then " | " and each of these columns that is not empty.
    std::vector<std::string> Lines(std::initializer_list<int> columns) const;
    void DeleteItem(int row);
    // Removes the rows (any order) from the last to the first, in one change of the view.
    void DeleteItems(std::vector<int> rows);
    void ClearItems();
    // Sorts by a column; a row without that column is equal to every other.
    void SortItems(int column, TSortKey key, bool ascending);

private:
    bool inRange(int row) const { return row >= 0 && row < ItemCount(); }
    TStoredItem parse(const std::string& line, bool withImage) const;
    std::string format(const TStoredItem& item, bool withImage) const;
    void changed(int row);

    int columns;
    char separator;
    std::vector<TStoredItem> records;
    TStoreListener* listener = nullptr;
    TStoreListener silent;
    TStoreListener& view() { return listener ? *listener : silent; }
};

} // namespace stores
