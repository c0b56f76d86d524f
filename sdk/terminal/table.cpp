#include "sdk/terminal/table.h"

#include <algorithm>

#include "sdk/terminal/colors.h"
#include "sdk/terminal/width.h"

namespace sdk::terminal {
namespace {

std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (;;) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));
      return lines;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
}

}  // namespace

PrintableTable::PrintableTable(std::ostream& writer, std::vector<std::string> headers)
    : writer_(writer), headers_(std::move(headers)), maxSizes_(headers_.size(), 0) {}

void PrintableTable::Add(std::vector<std::string> cells) {
  if (std::none_of(cells.begin(), cells.end(),
                   [](const std::string& c) { return c.find('\n') != std::string::npos; })) {
    rows_.push_back(std::move(cells));
    return;
  }
  std::vector<std::vector<std::string>> lines;
  lines.reserve(cells.size());
  std::size_t height = 0;
  for (const std::string& cell : cells) {
    lines.push_back(splitLines(cell));
    height = std::max(height, lines.back().size());
  }
  for (std::size_t k = 0; k < height; ++k) {
    std::vector<std::string> row;
    row.reserve(lines.size());
    for (const auto& cellLines : lines) row.push_back(k < cellLines.size() ? cellLines[k] : std::string());
    rows_.push_back(std::move(row));
  }
}

void PrintableTable::Print() {
  for (const auto& row : rows_) widen(row);
  widen(headers_);
  // Lines are written in batches: one write per line made long tables slow.
  std::string out;
  if (!headerPrinted_) {
    writeLine(out, headers_, true);
    headerPrinted_ = true;
  }
  for (const auto& row : rows_) {
    writeLine(out, row, false);
    if (out.size() >= kBatchBytes) {
      writer_ << out << std::flush;
      out.clear();
    }
  }
  if (!out.empty()) writer_ << out << std::flush;
  rows_.clear();
}

void PrintableTable::widen(const std::vector<std::string>& cells) {
  // Cells beyond the headers have no column to widen; they are never filled.
  std::size_t n = std::min(cells.size(), maxSizes_.size());
  for (std::size_t i = 0; i < n; ++i) maxSizes_[i] = std::max(maxSizes_[i], DisplayWidth(cells[i]));
}

void PrintableTable::cell(std::string& out, std::size_t column, std::string_view text) const {
  out += text;
  if (column + 1 < headers_.size()) {
    std::size_t width = DisplayWidth(text);
    if (width < maxSizes_[column]) out.append(maxSizes_[column] - width, ' ');
  }
  out += "   ";
}

void PrintableTable::writeLine(std::string& out, const std::vector<std::string>& cells, bool header) const {
  for (std::size_t i = 0; i < cells.size(); ++i) {
    if (header) {
      cell(out, i, HeaderColor(cells[i]));
    } else if (i == 0 && ColorsOn()) {
      // Without colours the text stays as it is: no copy of it per row.
      cell(out, i, TableContentHeaderColor(cells[i]));
    } else {
      cell(out, i, cells[i]);
    }
  }
  out += '\n';
}

}  // namespace sdk::terminal
