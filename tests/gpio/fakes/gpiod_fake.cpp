// gpiod_fake.cpp - the libgpiod calls of the gpiod backend over a model of a
// few chips. Compiled against the real <gpiod.h>, so the signatures are the
// library's own; PCD8544_LIBGPIOD_API picks the version, as for the backend.
#include "gpiod_fake.h"

#include <errno.h>
#include <gpiod.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <utility>

namespace pcd8544::test::gpiod_fake {
namespace {

// Keeps one in-memory picture of chips, claimed lines and a call log, and answers the libgpiod
// calls from it, with chosen failures. Both branches of the API switch wrap their own handle types
// around the same helpers: take_line claims a line, set_level logs a level, and give_back ends the
// claim. A test calls reset first, because that also wipes injected errors, then fail_request or
// fail_set, and afterwards reads the log and the counters.
struct Model {
  std::vector<Chip> chips;
  std::map<std::pair<std::string, unsigned>, int> request_errors, set_errors;
  // Keyed by chip name and offset rather than by handle, so two opens of one chip compete for the
  // same lines.
  std::set<std::pair<std::string, unsigned>> held;
  std::vector<std::string> calls;
  int open_chips = 0;
};

Model &model() {
  static Model m;
  return m;
}

// The result points into the model's own vector, so it is good only until the next reset.
const Chip *find_chip(const char *path) {
  const std::string p = path;
  // Only the part after the last slash counts, so a chip is found in a scratch folder as well as
  // in /dev. With no slash, npos + 1 wraps to 0 and the whole string is kept.
  const std::string name = p.substr(p.find_last_of('/') + 1);
  for (const Chip &chip : model().chips)
    if (chip.name == name) return &chip;
  return nullptr;
}

// Takes a line for a request, or fails as the kernel would.
bool take_line(const std::string &chip, unsigned offset, unsigned lines, bool output, int value,
               const std::string &consumer) {
  Model &m = model();
  const auto key = std::make_pair(chip, offset);
  // The checks run in a fixed order: range, injected error, then already held. With 54 lines,
  // offset 53 is the last that passes, and an injected error on a held line wins over EBUSY.
  if (offset >= lines) {
    errno = EINVAL;
    return false;
  }
  if (auto it = m.request_errors.find(key); it != m.request_errors.end()) {
    errno = it->second;
    return false;
  }
  if (m.held.count(key) != 0) {
    errno = EBUSY;
    return false;
  }
  // Claim and log entry come only after every check has passed, so a refused request leaves no
  // trace in the log.
  m.held.insert(key);
  m.calls.push_back("request " + chip + " " + std::to_string(offset) +
                    (output ? " output " + std::to_string(value) : std::string(" input")) + " " +
                    consumer);
  return true;
}

// Does not look at whether the line is held; the callers check that first. A refused level is not
// logged.
bool set_level(const std::string &chip, unsigned offset, int value) {
  Model &m = model();
  if (auto it = m.set_errors.find({chip, offset}); it != m.set_errors.end()) {
    errno = it->second;
    return false;
  }
  m.calls.push_back("set " + chip + " " + std::to_string(offset) + " " + std::to_string(value));
  return true;
}

// Logs a release even if the line was not held, so callers pass only lines they have taken.
void give_back(const std::string &chip, unsigned offset) {
  model().held.erase({chip, offset});
  model().calls.push_back("release " + chip + " " + std::to_string(offset));
}

}  // namespace

// The open-chip count restarts at 0, so handles from before should be closed first; closing one
// later would take the count to -1.
void reset(std::vector<Chip> chips) { model() = Model{std::move(chips), {}, {}, {}, {}, 0}; }

void fail_request(const std::string &chip, unsigned offset, int error) {
  model().request_errors[{chip, offset}] = error;
}

void fail_set(const std::string &chip, unsigned offset, int error) {
  model().set_errors[{chip, offset}] = error;
}

// Refers to the live log, which grows with later calls and is emptied by reset; copy it to keep a
// snapshot.
const std::vector<std::string> &calls() { return model().calls; }
int open_chips() { return model().open_chips; }
int held_lines() { return static_cast<int>(model().held.size()); }

}  // namespace pcd8544::test::gpiod_fake

namespace fake = pcd8544::test::gpiod_fake;

#if PCD8544_LIBGPIOD_API >= 2

struct gpiod_chip {
  // A copy, so an open handle does not depend on the model's vector, which reset replaces.
  fake::Chip chip;
};
struct gpiod_chip_info {
  std::string label;
  size_t lines;
};
struct gpiod_line_settings {
  gpiod_line_direction direction = GPIOD_LINE_DIRECTION_AS_IS;
  gpiod_line_value value = GPIOD_LINE_VALUE_INACTIVE;
};
struct gpiod_line_config {
  std::vector<std::pair<unsigned, gpiod_line_settings>> lines;
};
struct gpiod_request_config {
  std::string consumer;
};
struct gpiod_line_request {
  std::string chip;
  std::vector<unsigned> offsets;
};

extern "C" {

gpiod_chip *gpiod_chip_open(const char *path) {
  const fake::Chip *chip = fake::find_chip(path);
  if (chip == nullptr || chip->open_error != 0) {
    errno = chip == nullptr ? ENOENT : chip->open_error;
    return nullptr;
  }
  fake::model().open_chips++;
  return new gpiod_chip{*chip};
}

// Lines requested through the chip stay held: a request carries its own chip name and offsets and
// is released separately.
void gpiod_chip_close(gpiod_chip *chip) {
  if (chip == nullptr) return;
  fake::model().open_chips--;
  delete chip;
}

gpiod_chip_info *gpiod_chip_get_info(gpiod_chip *chip) {
  return new gpiod_chip_info{chip->chip.label, chip->chip.lines};
}
const char *gpiod_chip_info_get_label(gpiod_chip_info *info) { return info->label.c_str(); }
size_t gpiod_chip_info_get_num_lines(gpiod_chip_info *info) { return info->lines; }
void gpiod_chip_info_free(gpiod_chip_info *info) { delete info; }

gpiod_line_settings *gpiod_line_settings_new(void) { return new gpiod_line_settings; }
void gpiod_line_settings_free(gpiod_line_settings *settings) { delete settings; }
int gpiod_line_settings_set_direction(gpiod_line_settings *settings,
                                      gpiod_line_direction direction) {
  settings->direction = direction;
  return 0;
}
int gpiod_line_settings_set_output_value(gpiod_line_settings *settings, gpiod_line_value value) {
  settings->value = value;
  return 0;
}

gpiod_line_config *gpiod_line_config_new(void) { return new gpiod_line_config; }
void gpiod_line_config_free(gpiod_line_config *config) { delete config; }
int gpiod_line_config_add_line_settings(gpiod_line_config *config, const unsigned int *offsets,
                                        size_t num_offsets, gpiod_line_settings *settings) {
  // Settings are copied, so the caller may change or free them afterwards. An offset added twice
  // is kept twice; requesting it then fails with EBUSY on the second entry.
  for (size_t i = 0; i < num_offsets; i++) config->lines.emplace_back(offsets[i], *settings);
  return 0;
}

gpiod_request_config *gpiod_request_config_new(void) { return new gpiod_request_config; }
void gpiod_request_config_free(gpiod_request_config *config) { delete config; }
void gpiod_request_config_set_consumer(gpiod_request_config *config, const char *consumer) {
  config->consumer = consumer != nullptr ? consumer : "";
}

gpiod_line_request *gpiod_chip_request_lines(gpiod_chip *chip, gpiod_request_config *req_cfg,
                                             gpiod_line_config *line_cfg) {
  auto request = std::make_unique<gpiod_line_request>();
  request->chip = chip->chip.name;
  for (const auto &[offset, settings] : line_cfg->lines) {
    const bool output = settings.direction == GPIOD_LINE_DIRECTION_OUTPUT;
    if (!fake::take_line(chip->chip.name, offset, chip->chip.lines, output, settings.value,
                         req_cfg != nullptr ? req_cfg->consumer : "")) {
      // A request is all or nothing. If 17 is taken and 27 is refused, 17 is given back and the
      // log shows its request and its release. errno is saved because give_back allocates strings
      // and could change it.
      const int error = errno;
      for (unsigned taken : request->offsets) fake::give_back(request->chip, taken);
      errno = error;
      return nullptr;
    }
    request->offsets.push_back(offset);
  }
  return request.release();
}

int gpiod_line_request_set_value(gpiod_line_request *request, unsigned int offset,
                                 gpiod_line_value value) {
  // A request may set only the lines it took itself, even if another request holds the offset.
  if (std::find(request->offsets.begin(), request->offsets.end(), offset) ==
      request->offsets.end()) {
    errno = EINVAL;
    return -1;
  }
  return fake::set_level(request->chip, offset, value) ? 0 : -1;
}

void gpiod_line_request_release(gpiod_line_request *request) {
  for (unsigned offset : request->offsets) fake::give_back(request->chip, offset);
  delete request;
}

}  // extern "C"

#else

struct gpiod_line {
  gpiod_chip *chip;
  unsigned offset;
  bool requested = false;
};
struct gpiod_chip {
  fake::Chip chip;
  // Held by pointer so that the addresses handed out by gpiod_chip_get_line stay valid when the
  // vector grows; they end with the chip.
  std::vector<std::unique_ptr<gpiod_line>> lines;
};

extern "C" {

gpiod_chip *gpiod_chip_open(const char *path) {
  const fake::Chip *chip = fake::find_chip(path);
  if (chip == nullptr || chip->open_error != 0) {
    errno = chip == nullptr ? ENOENT : chip->open_error;
    return nullptr;
  }
  fake::model().open_chips++;
  return new gpiod_chip{*chip, {}};
}

// As in libgpiod 1.x, closing the chip releases its lines.
void gpiod_chip_close(gpiod_chip *chip) {
  if (chip == nullptr) return;
  // Lines already released are skipped, so none is logged as released twice.
  for (const auto &line : chip->lines)
    if (line->requested) fake::give_back(chip->chip.name, line->offset);
  fake::model().open_chips--;
  delete chip;
}

const char *gpiod_chip_label(gpiod_chip *chip) { return chip->chip.label.c_str(); }
unsigned int gpiod_chip_num_lines(gpiod_chip *chip) { return chip->chip.lines; }

gpiod_line *gpiod_chip_get_line(gpiod_chip *chip, unsigned int offset) {
  if (offset >= chip->chip.lines) {
    errno = EINVAL;
    return nullptr;
  }
  // Asking again for an offset gives the same object, so its requested flag is shared by every
  // user of this chip handle.
  for (const auto &line : chip->lines)
    if (line->offset == offset) return line.get();
  chip->lines.push_back(std::make_unique<gpiod_line>(gpiod_line{chip, offset}));
  return chip->lines.back().get();
}

int gpiod_line_request_output(gpiod_line *line, const char *consumer, int default_val) {
  // Catches a second request through the same handle; take_line catches one made through another
  // handle.
  if (line->requested) {
    errno = EBUSY;
    return -1;
  }
  if (!fake::take_line(line->chip->chip.name, line->offset, line->chip->chip.lines, true,
                       default_val, consumer))
    return -1;
  line->requested = true;
  return 0;
}

int gpiod_line_request_input(gpiod_line *line, const char *consumer) {
  if (line->requested) {
    errno = EBUSY;
    return -1;
  }
  if (!fake::take_line(line->chip->chip.name, line->offset, line->chip->chip.lines, false, 0,
                       consumer))
    return -1;
  line->requested = true;
  return 0;
}

int gpiod_line_set_value(gpiod_line *line, int value) {
  if (!line->requested) {
    errno = EPERM;
    return -1;
  }
  return fake::set_level(line->chip->chip.name, line->offset, value) ? 0 : -1;
}

void gpiod_line_release(gpiod_line *line) {
  // Releasing an unrequested line does nothing, which keeps a stray release out of the log.
  if (!line->requested) return;
  line->requested = false;
  fake::give_back(line->chip->chip.name, line->offset);
}

}  // extern "C"

#endif
