#include "sdk/terminal/table.h"

#include <algorithm>

#include "sdk/terminal/colors.h"
#include "sdk/terminal/width.h"

namespace sdk::terminal {

Table::Table(std::ostream& writer, std::vector<std::string> headers)
    : writer_(writer), headers_(std::move(headers)) {
  // Colour sequences take no room: a header is as wide coloured as plain.
  for (const std::string& header : headers_) headerWidths_.push_back(DisplayWidth(header));
  columnWidths_ = headerWidths_;
}

void Table::Add(std::vector<std::string> cells) {
  if (std::none_of(cells.begin(), cells.end(), [](const std::string& c) { return c.find('\n') != std::string::npos; })) {
    Store(std::move(cells));
    return;
  }
  const std::vector<std::string_view> views(cells.begin(), cells.end());
  Add(std::span<const std::string_view>(views));
}

void Table::Add(std::span<const std::string_view> cells) {
  // Row k holds line k of every cell, or an empty text for a cell with fewer lines.
  std::size_t height = 0;
  for (std::string_view c : cells) height = std::max<std::size_t>(height, std::count(c.begin(), c.end(), '\n') + 1);
  std::vector<std::string_view> rest(cells.begin(), cells.end());
  for (std::size_t k = 0; k < height; ++k) {
    std::vector<std::string> line;
    line.reserve(rest.size());
    for (std::string_view& cell : rest) {
      const std::size_t end = cell.find('\n');
      line.emplace_back(cell.substr(0, end));
      cell.remove_prefix(end == std::string_view::npos ? cell.size() : end + 1);
    }
    Store(std::move(line));
  }
}

void Table::Store(std::vector<std::string> cells) {
  std::vector<Cell> row;
  row.reserve(cells.size());
  for (std::size_t i = 0; i < cells.size(); ++i) {
    const std::size_t width = DisplayWidth(cells[i]);
    // Cells beyond the headers have no column to widen; they are never filled.
    if (i < columnWidths_.size()) columnWidths_[i] = std::max(columnWidths_[i], width);
    row.push_back(Cell{std::move(cells[i]), width});
  }
  rows_.push_back(std::move(row));
}

void Table::Print() {
  // Lines are written in batches: one write per line made long tables slow.
  constexpr std::size_t kBatchBytes = std::size_t{64} * 1024;
  std::string out;
  if (!headerPrinted_) {
    for (std::size_t i = 0; i < headers_.size(); ++i) Write(out, i, HeaderColor(headers_[i]), headerWidths_[i]);
    out += '\n';
    headerPrinted_ = true;
  }
  const bool colors = ColorsOn();
  for (const std::vector<Cell>& row : rows_) {
    for (std::size_t i = 0; i < row.size(); ++i) {
      if (i == 0 && colors) {
        Write(out, i, TableContentHeaderColor(row[i].text), row[i].width);
      } else {
        Write(out, i, row[i].text, row[i].width);
      }
    }
    out += '\n';
    if (out.size() >= kBatchBytes) {
      writer_ << out << std::flush;
      out.clear();
    }
  }
  if (!out.empty()) writer_ << out << std::flush;
  rows_.clear();
}

void Table::Write(std::string& out, std::size_t column, std::string_view text, std::size_t width) const {
  out += text;
  if (column + 1 < headers_.size() && width < columnWidths_[column]) out.append(columnWidths_[column] - width, ' ');
  out += "   ";
}

}  // namespace sdk::terminal
