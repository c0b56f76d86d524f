// Aligned text tables.
#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace sdk::terminal {

class Table {
 public:
  virtual ~Table() = default;
  // Adds one row; a cell holding line feeds spreads over several rows.
  virtual void Add(std::vector<std::string> cells) = 0;
  // Writes the header (on the first call only) and the rows added since.
  virtual void Print() = 0;
};

// Column widths only grow, so a table printed twice stays aligned with what
// it printed before. Every cell is followed by three spaces; the last column
// is not filled.
class PrintableTable final : public Table {
 public:
  PrintableTable(std::ostream& writer, std::vector<std::string> headers);

  void Add(std::vector<std::string> cells) override;
  void Print() override;

 private:
  void widen(const std::vector<std::string>& cells);
  static constexpr std::size_t kBatchBytes = std::size_t{64} * 1024;
  void cell(std::string& out, std::size_t column, std::string_view text) const;
  void writeLine(std::string& out, const std::vector<std::string>& cells, bool header) const;

  std::ostream& writer_;
  std::vector<std::string> headers_;
  bool headerPrinted_ = false;
  std::vector<std::size_t> maxSizes_;
  std::vector<std::vector<std::string>> rows_;
};

}  // namespace sdk::terminal
