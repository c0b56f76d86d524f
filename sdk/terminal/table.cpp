#include "sdk/terminal/table.h"

#include <algorithm>
#include <cstring>

#include "sdk/terminal/colors.h"
#include "sdk/terminal/width.h"

namespace sdk::terminal {

Table::Table(std::ostream& writer, std::vector<std::string> headers)
    : writer_(writer), headers_(std::move(headers)) {
  // Colour sequences take no room: a header is as wide coloured as plain.
  for (const std::string& header : headers_) headerWidths_.push_back(DisplayWidth(header));
  maxSizes_ = headerWidths_;
}

void Table::Add(std::span<const std::string_view> cells) {
  if (std::none_of(cells.begin(), cells.end(),
                   [](std::string_view c) { return c.find('\n') != std::string_view::npos; })) {
    Store(cells);
    return;
  }
  // Row k holds line k of every cell, or an empty text for a cell with fewer lines.
  std::size_t height = 0;
  for (std::string_view c : cells) height = std::max<std::size_t>(height, std::count(c.begin(), c.end(), '\n') + 1);
  std::vector<std::string_view> rest(cells.begin(), cells.end());
  std::vector<bool> done(cells.size(), false);
  std::vector<std::string_view> line(cells.size());
  for (std::size_t k = 0; k < height; ++k) {
    for (std::size_t i = 0; i < rest.size(); ++i) {
      const std::size_t end = done[i] ? 0 : rest[i].find('\n');
      line[i] = done[i] ? std::string_view() : rest[i].substr(0, end);
      if (end == std::string_view::npos) {
        done[i] = true;
      } else if (!done[i]) {
        rest[i].remove_prefix(end + 1);
      }
    }
    Store(line);
  }
}

void Table::Store(std::span<const std::string_view> cells) {
  std::size_t bytes = sizeof(std::uint32_t) + cells.size() * sizeof(CellSize);
  for (std::string_view c : cells) bytes += c.size();
  if (blocks_.empty() || blocks_.back().capacity() - blocks_.back().size() < bytes) {
    blocks_.emplace_back().reserve(std::max(bytes, kBlockBytes));
  }
  std::string& block = blocks_.back();
  const std::size_t start = block.size();
  const auto count = static_cast<std::uint32_t>(cells.size());
  block.append(reinterpret_cast<const char*>(&count), sizeof count);
  const std::size_t columns = std::min(cells.size(), maxSizes_.size());
  for (std::size_t i = 0; i < cells.size(); ++i) {
    const CellSize size{static_cast<std::uint32_t>(cells[i].size()),
                        static_cast<std::uint32_t>(DisplayWidth(cells[i]))};
    // Cells beyond the headers have no column to widen; they are never filled.
    if (i < columns) maxSizes_[i] = std::max<std::size_t>(maxSizes_[i], size.width);
    block.append(reinterpret_cast<const char*>(&size), sizeof size);
  }
  for (std::string_view c : cells) block.append(c);
  // Within its capacity the block never moves.
  rows_.push_back(block.data() + start);
}

void Table::Print() {
  // Lines are written in batches: one write per line made long tables slow.
  // The batch is made room for once: grown by doubling it would hold the old
  // copy and the new at once.
  std::string out;
  out.reserve(kBatchBytes + kLineRoom);
  if (!headerPrinted_) {
    for (std::size_t i = 0; i < headers_.size(); ++i) Cell(out, i, HeaderColor(headers_[i]), headerWidths_[i]);
    out += '\n';
    headerPrinted_ = true;
  }
  const bool colors = ColorsOn();
  for (const char* row : rows_) {
    std::uint32_t count = 0;
    std::memcpy(&count, row, sizeof count);
    const char* sizes = row + sizeof count;
    const char* text = sizes + count * sizeof(CellSize);
    for (std::size_t i = 0; i < count; ++i) {
      CellSize size{};
      std::memcpy(&size, sizes + i * sizeof(CellSize), sizeof size);
      const std::string_view t(text, size.size);
      text += size.size;
      // Without colours the text stays as it is: no copy of it per row.
      if (i == 0 && colors) {
        Cell(out, i, TableContentHeaderColor(t), size.width);
      } else {
        Cell(out, i, t, size.width);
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
  blocks_.clear();
}

void Table::Cell(std::string& out, std::size_t column, std::string_view text, std::size_t width) const {
  out += text;
  if (column + 1 < headers_.size() && width < maxSizes_[column]) out.append(maxSizes_[column] - width, ' ');
  out += "   ";
}

}  // namespace sdk::terminal
