// status_frames.h - names the frames a real system's record decodes to as
// status screens: the greeting and rule, a CPU line of some load and a
// temperature line the program logged, each compared with the driver's own
// drawing of the screen for those lines.
#ifndef PCD8544_SYSTEM_DEBIAN_STATUS_FRAMES_H
#define PCD8544_SYSTEM_DEBIAN_STATUS_FRAMES_H

#include <iostream>
#include <istream>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "pcd8544_emulator.h"

namespace system_debian {

// The temperatures the program logged ("temp: 41.25" lines), as its screen
// line shows them ("CPUTemp:41.25").
inline std::set<std::string> logged_temp_lines(std::istream &journal) {
  std::set<std::string> lines;
  for (std::string line; std::getline(journal, line);)
    if (line.rfind("temp: ", 0) == 0) lines.insert("CPUTemp:" + line.substr(6));
  return lines;
}

// Rows of the screen: greeting and rule, CPU line, temperature line.
struct Rows {
  int first, end;
};
inline constexpr Rows kFixedRows{0, 20}, kCpuRows{20, 30}, kTempRows{30, 48};

inline std::string rows_of(const std::string &ascii, Rows rows) {
  const size_t width = pcd8544::emu::kWidth + 1;
  return ascii.substr(static_cast<size_t>(rows.first) * width,
                      static_cast<size_t>(rows.end - rows.first) * width);
}

// Each frame (render_ascii pictures) against the status screen that
// draw(cpu_line, temp_line) returns as drawn by the driver, for CPU loads
// 0 to 999 and the logged temperatures. Prints a line per frame; calls
// fault(text) for each frame that is not a status screen. Returns the CPU
// and temperature lines of those that are.
template <class Draw, class Fault>
std::vector<std::pair<std::string, std::string>> name_frames(
    const std::vector<std::string> &frames, const std::set<std::string> &temp_lines, Draw draw,
    Fault fault) {
  std::vector<std::pair<std::string, std::string>> shown;
  if (frames.empty() || temp_lines.empty()) return shown;
  const std::string any_temp = *temp_lines.begin();
  std::map<std::string, std::string> cpu_rows, temp_rows;  // rows -> text
  // CPU lines are drawn as they are needed, loads 0 to 999 in turn.
  int next_load = 0;
  auto find_cpu = [&](const std::string &rows) {
    for (auto found = cpu_rows.find(rows); found == cpu_rows.end(); found = cpu_rows.find(rows)) {
      if (next_load > 999) return cpu_rows.end();
      const std::string text = "CPU " + std::to_string(next_load++) + "%";
      cpu_rows.emplace(rows_of(draw(text, any_temp), kCpuRows), text);
    }
    return cpu_rows.find(rows);
  };
  for (const std::string &text : temp_lines)
    temp_rows[rows_of(draw("CPU 0%", text), kTempRows)] = text;
  const std::string fixed = rows_of(draw("CPU 0%", any_temp), kFixedRows);
  for (size_t i = 0; i < frames.size(); i++) {
    const std::string &frame = frames[i];
    const auto cpu = find_cpu(rows_of(frame, kCpuRows));
    const auto temp = temp_rows.find(rows_of(frame, kTempRows));
    const bool greeting = rows_of(frame, kFixedRows) == fixed;
    std::cout << "frame " << i + 1 << ": " << (greeting ? "greeting and rule" : "NO GREETING")
              << ", " << (cpu != cpu_rows.end() ? cpu->second : "NO CPU LINE") << ", "
              << (temp != temp_rows.end() ? temp->second : "NO LOGGED TEMPERATURE") << "\n";
    if (!greeting || cpu == cpu_rows.end() || temp == temp_rows.end()) {
      fault("frame " + std::to_string(i + 1) + " is not the status screen");
    } else {
      shown.emplace_back(cpu->second, temp->second);
    }
  }
  return shown;
}

}  // namespace system_debian

#endif
