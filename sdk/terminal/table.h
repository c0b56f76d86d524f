// Aligned text tables.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace sdk::terminal {

// Column widths only grow, so a table printed twice stays aligned with what
// it printed before. Every cell is followed by three spaces; the last column
// is not filled.
class Table {
 public:
  Table(std::ostream& writer, std::vector<std::string> headers);

  // Adds one row; a cell holding line feeds spreads over several rows. The
  // cells are copied: the caller's texts may go once Add returns.
  void Add(std::span<const std::string_view> cells);
  void Add(std::initializer_list<std::string_view> cells) { Add(std::span(cells.begin(), cells.size())); }
  // Writes the header (on the first call only) and the rows added since.
  void Print();

 private:
  // A row as held until it is printed: the number of cells, each cell's size
  // and display width, then the cells' texts one after the other, measured
  // once as the row arrives. Rows sit in blocks that never move, so a long
  // table grows without copying what it holds.
  struct CellSize {
    std::uint32_t size;
    std::uint32_t width;
  };
  void Store(std::span<const std::string_view> cells);
  void Cell(std::string& out, std::size_t column, std::string_view text, std::size_t width) const;

  static constexpr std::size_t kBlockBytes = std::size_t{64} * 1024;
  static constexpr std::size_t kBatchBytes = std::size_t{64} * 1024;
  // Room for the line that takes a batch past kBatchBytes.
  static constexpr std::size_t kLineRoom = std::size_t{4} * 1024;

  std::ostream& writer_;
  std::vector<std::string> headers_;
  bool headerPrinted_ = false;
  // The widest cell of each column so far, headers included.
  std::vector<std::size_t> maxSizes_;
  std::vector<std::size_t> headerWidths_;
  std::vector<std::string> blocks_;
  std::vector<const char*> rows_;
};

}  // namespace sdk::terminal
