/*
 * Aligns tab-separated text into columns. Each line is split into cells. For every column except
 * the last, consecutive lines that have a cell after that column form a run, and each cell in the
 * run is padded to the run's widest display width plus padding. The lines are then joined again
 * without their tabs.
 */
#include "cli/align.h"

#include <algorithm>
#include <vector>

#include "sdk/format/split.h"
#include "sdk/terminal/width.h"

namespace cli {

std::string AlignColumns(std::string_view text, std::size_t padding) {
  // cells[i]: the tab-separated cells of line i; only cells followed by a tab
  // are aligned, the last one is written as it is.
  std::vector<std::vector<std::string_view>> cells;
  for (std::string_view line : sdk::Split(text, '\n')) cells.push_back(sdk::Split(line, '\t'));

  std::vector<std::vector<std::size_t>> widths(cells.size());
  for (std::size_t i = 0; i < cells.size(); ++i) widths[i].assign(cells[i].size(), 0);

  std::size_t columns = 0;
  for (const auto& line : cells) columns = std::max(columns, line.size());
  // The last column is never padded, so the loop stops one short of the widest line's cell count.
  for (std::size_t column = 0; column + 1 < columns; ++column) {
    std::size_t i = 0;
    while (i < cells.size()) {
      // A line whose cell at this column is its last one, or that has no such cell, ends the run.
      // It gets no width here.
      if (cells[i].size() <= column + 1) {
        ++i;
        continue;
      }
      std::size_t end = i;
      std::size_t widest = 0;
      while (end < cells.size() && cells[end].size() > column + 1) {
        widest = std::max(widest, sdk::terminal::DisplayWidth(cells[end][column]));
        ++end;
      }
      // For "a\tx\nlong\ty" with padding 2 the widest cell is 4, so both widths are 6 and "a" is
      // followed by five blanks.
      for (std::size_t k = i; k < end; ++k) widths[k][column] = widest + padding;
      i = end;
    }
  }

  std::string out;
  out.reserve(text.size() + 64);
  for (std::size_t i = 0; i < cells.size(); ++i) {
    if (i > 0) out += '\n';
    const auto& line = cells[i];
    for (std::size_t column = 0; column < line.size(); ++column) {
      out.append(line[column]);
      // The number of blanks is the stored width minus the cell's own display width, so cells
      // containing wide or zero-width characters still line up.
      if (column + 1 < line.size()) out.append(widths[i][column] - sdk::terminal::DisplayWidth(line[column]), ' ');
    }
  }
  return out;
}

}  // namespace cli
