// spi_register_log.cpp - see spi_register_log.h.
#include "spi_register_log.h"

#include <stdio.h>
#include <stdlib.h>

#include <fstream>
#include <optional>
#include <sstream>

namespace pcd8544::spi_log {

namespace {

[[noreturn]] void unusable(const char *program, const std::string &why) {
  fprintf(stderr, "%s: %s\n", program, why.c_str());
  exit(2);
}

}  // namespace

std::vector<RegisterWrite> read_log(const std::string &path, const char *program) {
  std::ifstream in(path);
  if (!in) unusable(program, "cannot read " + path);
  std::vector<RegisterWrite> writes;
  std::string line;
  for (size_t number = 1; std::getline(in, line); number++) {
    const size_t at = line.find("memory_region_ops_write ");
    if (at == std::string::npos) continue;
    const bool spi = line.find("name 'bcm2835-spi'") != std::string::npos;
    const bool gpio = line.find("name 'bcm2835_gpio'") != std::string::npos ||
                      line.find("name 'bcm2838_gpio'") != std::string::npos;
    if (!spi && !gpio) continue;
    std::istringstream words(line.substr(at));
    std::string word;
    std::optional<unsigned long long> addr, value;
    while (words >> word) {
      std::string number_text;
      if ((word == "addr" || word == "value") && words >> number_text) {
        char *end = nullptr;
        const unsigned long long n = strtoull(number_text.c_str(), &end, 16);
        if (end == number_text.c_str() || *end != '\0')
          unusable(program,
                   path + ":" + std::to_string(number) + ": cannot read the write: " + line);
        (word == "addr" ? addr : value) = n;
      }
    }
    if (!addr || !value)
      unusable(program, path + ":" + std::to_string(number) + ": cannot read the write: " + line);
    const unsigned offset = static_cast<unsigned>(*addr & 0xfff);
    const auto v = static_cast<uint32_t>(*value);
    if (spi && offset == 0x04) writes.push_back({RegisterWrite::kFifo, v, number});
    if (spi && offset == 0x08) writes.push_back({RegisterWrite::kClock, v, number});
    if (gpio && offset == 0x1c) writes.push_back({RegisterWrite::kSet, v, number});
    if (gpio && offset == 0x28) writes.push_back({RegisterWrite::kClear, v, number});
  }
  return writes;
}

}  // namespace pcd8544::spi_log
