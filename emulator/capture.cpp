// capture.cpp - PNGs, sheets and animated GIFs of the glass, written beside
// their target and renamed into place.
#include "capture.h"

#include <errno.h>
#include <fcntl.h>
#include <gif_lib.h>
#include <png.h>
#include <setjmp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace pcd8544::emu {
namespace {

struct Rgb {
  uint8_t r, g, b;
};

// A green-backlit panel: light pixels let the backlight through, dark ones
// look grey-blue. Sheets set frames apart with the dark grey of a bezel.
constexpr Rgb kBacklight{0x9C, 0xC8, 0x6A};
constexpr Rgb kDarkPixel{0x2E, 0x3A, 0x4C};
constexpr Rgb kBezel{0x30, 0x30, 0x30};

// From a to b by amount/255.
Rgb blend(Rgb a, Rgb b, int amount) {
  auto mix = [amount](uint8_t from, uint8_t to) {
    return static_cast<uint8_t>(from + (to - from) * amount / 255);
  };
  return {mix(a.r, b.r), mix(a.g, b.g), mix(a.b, b.b)};
}

// How far from the backlight towards a dark pixel a point of the glass is:
// 0-255, the amount blend() takes.
int glass_amount(const Glass &glass, int px, int py, int scale) {
  const bool dark = glass.dark[(py / scale) * kWidth + px / scale];
  if (!dark) return glass.haze;
  const int seam = scale >= 4 ? 1 : 0;
  const bool in_seam = px % scale >= scale - seam || py % scale >= scale - seam;
  return in_seam ? (glass.ink + glass.haze + 1) / 2 : glass.ink;
}

bool fail(std::string *error, const std::string &text) {
  if (error) *error = text;
  return false;
}

std::string reason(int err) { return std::strerror(err); }

// A file being written: opened without blocking and refused unless it is a
// regular file, so neither a FIFO nor a device can hold the program up. It
// never takes standard input, output or error: with one of them closed, the
// program's own lines must not land in a picture.
int open_for_writing(const char *path, int *err) {
  int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) {
    *err = errno;
    return -1;
  }
  if (fd <= STDERR_FILENO) {
    const int high = ::fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    *err = errno;
    ::close(fd);
    if (high < 0) return -1;
    fd = high;
  }
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    *err = S_ISFIFO(st.st_mode) ? ESPIPE : EINVAL;
    ::close(fd);
    return -1;
  }
  return fd;
}

const char *kind_of(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file";
}

// "cannot write PNG 'path' (PCD8544_EMU_PNG): " or without the setting.
std::string failure_prefix(const char *what, const char *path, const char *setting) {
  std::string text = std::string("cannot write ") + what + " '" + path + "'";
  if (setting) text += std::string(" (") + setting + ")";
  return text + ": ";
}

bool write_all(int fd, const uint8_t *bytes, size_t n) {
  while (n > 0) {
    const ssize_t done = ::write(fd, bytes, n);
    if (done < 0 && errno == EINTR) continue;
    if (done == 0) errno = EIO;
    if (done <= 0) return false;
    bytes += done;
    n -= static_cast<size_t>(done);
  }
  return true;
}

// Output of libpng: buffered, then written to the file.
struct PngSink {
  int fd = -1;
  int err = 0;
  uint8_t buffer[1 << 16];
  size_t used = 0;
  char message[200] = {};
  png_structp png = nullptr;
  png_infop info = nullptr;
  jmp_buf jump;
};

bool sink_flush(PngSink &sink) {
  if (sink.used && !write_all(sink.fd, sink.buffer, sink.used)) {
    sink.err = errno ? errno : EIO;
    return false;
  }
  sink.used = 0;
  return true;
}

void png_write_bytes(png_structp png, png_bytep data, size_t length) {
  auto &sink = *static_cast<PngSink *>(png_get_io_ptr(png));
  while (length > 0) {
    if (sink.used == sizeof sink.buffer && !sink_flush(sink))
      png_error(png, std::strerror(sink.err));
    const size_t n = std::min(length, sizeof sink.buffer - sink.used);
    std::memcpy(sink.buffer + sink.used, data, n);
    sink.used += n;
    data += n;
    length -= n;
  }
}

void png_flush_bytes(png_structp) {}

void png_fail(png_structp png, png_const_charp message) {
  auto &sink = *static_cast<PngSink *>(png_get_error_ptr(png));
  std::snprintf(sink.message, sizeof sink.message, "%s", message);
  longjmp(sink.jump, 1);
}

void png_warn(png_structp, png_const_charp) {}

png_voidp png_pool_allocate(png_structp png, png_alloc_size_t size) {
  return static_cast<Arena *>(png_get_mem_ptr(png))->allocate(size);
}

void png_pool_free(png_structp, png_voidp) {}

// The encoding itself, apart so that longjmp() crosses no destructor. What
// the error path needs is kept in the sink, not in locals that setjmp()
// might not preserve.
bool encode(PngSink &sink, Arena &arena, int width, int height, const RowSource &rows,
            uint8_t *row) {
  sink.png = png_create_write_struct_2(PNG_LIBPNG_VER_STRING, &sink, png_fail, png_warn, &arena,
                                       png_pool_allocate, png_pool_free);
  sink.info = nullptr;
  if (!sink.png) {
    std::snprintf(sink.message, sizeof sink.message, "out of memory");
    return false;
  }
  if (setjmp(sink.jump)) {
    png_destroy_write_struct(&sink.png, &sink.info);
    return false;
  }
  png_structp png = sink.png;
  sink.info = png_create_info_struct(png);
  if (!sink.info) png_error(png, "out of memory");
  png_set_write_fn(png, &sink, png_write_bytes, png_flush_bytes);
  png_set_IHDR(png, sink.info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, sink.info);
  for (int y = 0; y < height; y++) {
    rows.row(y, row);
    png_write_row(png, row);
  }
  png_write_end(png, sink.info);
  png_destroy_write_struct(&sink.png, &sink.info);
  if (!sink_flush(sink)) {
    std::snprintf(sink.message, sizeof sink.message, "%s", std::strerror(sink.err));
    return false;
  }
  return true;
}

}  // namespace

bool temporary_path(const char *path, char *out, size_t size) {
  const int n = std::snprintf(out, size, "%s.tmp", path);
  return n > 0 && static_cast<size_t>(n) < size;
}

bool capture_target(const char *path, char *out, size_t size, const char **why) {
  *why = nullptr;
  if (std::snprintf(out, size, "%s", path) >= static_cast<int>(size)) {
    *why = "the path is too long";
    return false;
  }
  // As the kernel follows links: at most 40 of them, each relative to the
  // folder of the link it came from.
  for (int links = 0;; links++) {
    struct stat st {};
    if (::lstat(out, &st) != 0) return true;  // nothing there yet (or the open will say why)
    if (S_ISREG(st.st_mode)) return true;
    if (!S_ISLNK(st.st_mode)) {
      *why = kind_of(st.st_mode);
      return false;
    }
    char link[4096];
    const ssize_t n = links < 40 ? ::readlink(out, link, sizeof link - 1) : -1;
    if (n < 0) {
      *why = links < 40 ? std::strerror(errno) : std::strerror(ELOOP);
      return false;
    }
    link[n] = '\0';
    const char *slash = std::strrchr(out, '/');
    const size_t folder = link[0] == '/' || !slash ? 0 : static_cast<size_t>(slash - out) + 1;
    if (folder + static_cast<size_t>(n) >= size) {
      *why = "the path is too long";
      return false;
    }
    std::memmove(out + folder, link, static_cast<size_t>(n) + 1);
  }
}

Arena::~Arena() {
  for (auto &b : blocks_) std::free(b.data);
}

void *Arena::allocate(size_t size) {
  size = (size + 15) & ~static_cast<size_t>(15);
  for (; current_ < blocks_.size(); current_++) {
    Block &b = blocks_[current_];
    if (b.size - b.used >= size) {
      void *p = b.data + b.used;
      b.used += size;
      return p;
    }
  }
  const size_t block = std::max<size_t>(size, 1 << 20);
  auto *data = static_cast<unsigned char *>(std::malloc(block));
  if (!data) return nullptr;
  blocks_.push_back({data, block, size});
  current_ = blocks_.size() - 1;
  return data;
}

void Arena::reserve(size_t size) {
  if (!blocks_.empty() && blocks_[0].size >= size) return;
  auto *data = static_cast<unsigned char *>(std::malloc(size));
  if (!data) return;
  for (auto &b : blocks_) std::free(b.data);
  blocks_.clear();
  blocks_.push_back({data, size, 0});
  current_ = 0;
}

void PngEncoder::reserve(int width) {
  const size_t row = static_cast<size_t>(width) * 3;
  if (row_.size() < row) row_.resize(row);
  // zlib's deflate state (about 256 kB at libpng's settings), libpng's own
  // structures, and its row buffers: the row, the previous one and one per
  // filter it tries.
  arena_.reserve((512u << 10) + 8 * (row + 16));
}

void Arena::reset() {
  for (auto &b : blocks_) b.used = 0;
  current_ = 0;
}

bool PngEncoder::write(const char *path, int width, int height, const RowSource &rows,
                       std::string *error, const char *setting) {
  // The text is made only on failure: a picture written allocates nothing.
  auto failed = [&](const std::string &why) {
    return fail(error, failure_prefix("PNG", path, setting) + why);
  };
  char target[4096];
  char temp[4096 + 8];
  const char *why = nullptr;
  if (!capture_target(path, target, sizeof target, &why)) {
    if (std::strcmp(why, "the path is too long") == 0) return failed(why);
    return failed(std::string(why) + ", not a regular file");
  }
  if (!temporary_path(target, temp, sizeof temp)) {
    return failed("the path is too long");
  }
  if (row_.size() < static_cast<size_t>(width) * 3) row_.resize(static_cast<size_t>(width) * 3);
  // Big, and only touched while a picture is written: kept off the stack.
  static thread_local PngSink sink;
  sink.used = 0;
  sink.err = 0;
  sink.message[0] = '\0';
  sink.fd = open_for_writing(temp, &sink.err);
  if (sink.fd < 0) return failed(reason(sink.err));
  const bool ok = encode(sink, arena_, width, height, rows, row_.data());
  arena_.reset();
  const bool closed = ::close(sink.fd) == 0;
  const int close_err = errno;
  sink.fd = -1;
  if (!ok || !closed) {
    ::unlink(temp);
    return failed(ok ? reason(close_err) : std::string(sink.message));
  }
  if (::rename(temp, target) != 0) {
    const int err = errno;
    ::unlink(temp);
    return failed(reason(err));
  }
  return true;
}

void glass_colour(const Glass &glass, int px, int py, int scale, uint8_t *rgb) {
  const bool dark = glass.dark[(py / scale) * kWidth + px / scale];
  const int seam = scale >= 4 ? 1 : 0;
  const bool in_seam = px % scale >= scale - seam || py % scale >= scale - seam;
  const Rgb light = blend(kBacklight, kDarkPixel, glass.haze);
  Rgb c = light;
  if (dark) {
    const Rgb dark_pixel = blend(kBacklight, kDarkPixel, glass.ink);
    c = in_seam ? blend(dark_pixel, light, 128) : dark_pixel;
  }
  rgb[0] = c.r;
  rgb[1] = c.g;
  rgb[2] = c.b;
}

GlassRows::GlassRows(const Glass *frames, int count, int columns, int scale, bool bezel)
    : frames_(frames), count_(count), columns_(std::min(columns, count)), scale_(scale) {
  gap_ = bezel ? 2 * scale : 0;
  const int rows = (count + columns_ - 1) / columns_;
  width_ = gap_ + columns_ * (kWidth * scale + gap_);
  height_ = gap_ + rows * (kHeight * scale + gap_);
}

void GlassRows::row(int y, uint8_t *rgb) const {
  const int cell_w = kWidth * scale_, cell_h = kHeight * scale_;
  const int pitch_y = cell_h + gap_;
  auto bezel = [&](int from, int to) {
    for (int x = from; x < to; x++) {
      rgb[x * 3] = kBezel.r;
      rgb[x * 3 + 1] = kBezel.g;
      rgb[x * 3 + 2] = kBezel.b;
    }
  };
  const int in_y = y - gap_;
  const int band = in_y >= 0 ? in_y / pitch_y : -1;
  const int py = in_y >= 0 ? in_y % pitch_y : 0;
  if (band < 0 || py >= cell_h) {
    bezel(0, width_);
    return;
  }
  bezel(0, gap_);
  for (int column = 0; column < columns_; column++) {
    const int left = gap_ + column * (cell_w + gap_);
    const int index = band * columns_ + column;
    if (index < count_) {
      const Glass &glass = frames_[index];
      for (int px = 0; px < cell_w; px++)
        glass_colour(glass, px, py, scale_, rgb + (left + px) * 3);
    } else {
      bezel(left, left + cell_w);
    }
    bezel(left + cell_w, left + cell_w + gap_);
  }
}

// ---- GIF -------------------------------------------------------------------

namespace {

// The palette: every blend from the backlight (0) to a dark pixel (255), so
// ink, haze and seam all show exactly as in the PNGs.
constexpr int kGifColours = 256;
// GIF delays are in hundredths of a second, at most 65535.
constexpr uint64_t kMaxDelayMs = 65535ull * 10;

}  // namespace

GifRecorder::~GifRecorder() {
  if (gif_) {
    int err = 0;
    EGifCloseFile(static_cast<GifFileType *>(gif_), &err);
  }
  if (fd_ >= 0) {
    ::close(fd_);
    ::unlink(temp_path_);
  }
}

namespace {
int gif_output(GifFileType *gif, const GifByteType *bytes, int n) {
  return static_cast<GifRecorder *>(gif->UserData)->output(bytes, n);
}
}  // namespace

int GifRecorder::output(const uint8_t *bytes, int n) {
  return n >= 0 && put(bytes, static_cast<size_t>(n)) ? n : 0;
}

std::string GifRecorder::failure() const {
  const int gif_error = gif_ ? static_cast<GifFileType *>(gif_)->Error : 0;
  return failure_prefix("GIF", path_, setting_) + (write_errno_ || !gif_error
                                                       ? reason(write_errno_ ? write_errno_ : EIO)
                                                       : std::string(GifErrorString(gif_error)));
}

bool GifRecorder::put(const uint8_t *bytes, size_t n) {
  if (failed_) return false;
  if (buffer_.size() + n > buffer_.capacity() && !flush()) return false;
  if (n > buffer_.capacity()) {
    if (!write_all(fd_, bytes, n)) {
      write_errno_ = errno;
      failed_ = true;
      return false;
    }
  } else {
    buffer_.insert(buffer_.end(), bytes, bytes + n);
  }
  offset_ += static_cast<long long>(n);
  return true;
}

bool GifRecorder::flush() {
  if (failed_) return false;
  if (!buffer_.empty() && !write_all(fd_, buffer_.data(), buffer_.size())) {
    write_errno_ = errno;
    failed_ = true;
    return false;
  }
  buffer_.clear();
  return true;
}

bool GifRecorder::open(const std::string &path, int scale, std::string *error,
                       const char *setting) {
  setting_ = setting;
  const std::string prefix = failure_prefix("GIF", path.c_str(), setting);
  if (path.size() >= sizeof path_) return fail(error, prefix + "the path is too long");
  std::snprintf(path_, sizeof path_, "%s", path.c_str());
  const char *why = nullptr;
  if (!capture_target(path_, target_, sizeof target_, &why)) {
    if (std::strcmp(why, "the path is too long") == 0) return fail(error, prefix + why);
    return fail(error, prefix + why + ", not a regular file");
  }
  if (!temporary_path(target_, temp_path_, sizeof temp_path_)) {
    return fail(error, prefix + "the path is too long");
  }
  int err = 0;
  fd_ = open_for_writing(temp_path_, &err);
  if (fd_ < 0) return fail(error, prefix + reason(err));
  scale_ = scale;
  buffer_.reserve(1 << 16);
  line_.resize(static_cast<size_t>(kWidth) * scale);

  int gif_error = 0;
  GifFileType *gif = EGifOpen(this, gif_output, &gif_error);
  if (!gif) return fail(error, prefix + GifErrorString(gif_error));
  gif_ = gif;
  GifColorType colours[kGifColours];
  for (int i = 0; i < kGifColours; i++) {
    const Rgb c = blend(kBacklight, kDarkPixel, i);
    colours[i] = {c.r, c.g, c.b};
  }
  ColorMapObject *map = GifMakeMapObject(kGifColours, colours);
  EGifSetGifVersion(gif, true);
  const bool ok =
      map && EGifPutScreenDesc(gif, kWidth * scale, kHeight * scale, 8, 0, map) == GIF_OK;
  GifFreeMapObject(map);
  // Loop for ever: the application extension browsers read.
  static const GifByteType kNetscape[] = "NETSCAPE2.0";
  static const GifByteType kLoop[] = {1, 0, 0};
  if (!ok || EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) != GIF_OK ||
      EGifPutExtensionBlock(gif, 11, kNetscape) != GIF_OK ||
      EGifPutExtensionBlock(gif, 3, kLoop) != GIF_OK || EGifPutExtensionTrailer(gif) != GIF_OK ||
      !flush()) {
    failed_ = true;
    return fail(error, failure());
  }
  complete_at_ = static_cast<long>(offset_);
  return true;
}

bool GifRecorder::write_frame(const Glass &glass) {
  auto *gif = static_cast<GifFileType *>(gif_);
  // Graphic control: no transparency, no disposal; the delay is patched in.
  GifByteType control[4] = {0, 0, 0, 0};
  delay_at_ = offset_ + 4;  // '!', 0xF9, length 4, flags, then the delay
  if (EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, control) != GIF_OK) return false;
  if (EGifPutImageDesc(gif, 0, 0, kWidth * scale_, kHeight * scale_, false, nullptr) != GIF_OK) {
    return false;
  }
  for (int y = 0; y < kHeight * scale_; y++) {
    for (int x = 0; x < kWidth * scale_; x++) {
      line_[x] = static_cast<GifPixelType>(glass_amount(glass, x, y, scale_));
    }
    if (EGifPutLine(gif, line_.data(), kWidth * scale_) != GIF_OK) return false;
  }
  if (!flush()) return false;
  // Only now may an ending cut the file here.
  complete_at_ = static_cast<long>(offset_);
  return true;
}

bool GifRecorder::frame(const Glass &glass, std::string *error) {
  if (fd_ < 0 || failed_) return false;
  if (have_last_ && glass == last_ && hold_ms_ < kMaxDelayMs) return true;
  last_ = glass;
  have_last_ = true;
  hold_ms_ = 0;
  if (!write_frame(glass)) {
    failed_ = true;
    return fail(error, failure());
  }
  frames_++;
  whole_frames_ = 1;
  return true;
}

bool GifRecorder::patch_delay() {
  const uint64_t cs = std::min<uint64_t>((hold_ms_ + 5) / 10, 65535);
  const uint8_t bytes[2] = {static_cast<uint8_t>(cs & 0xFF), static_cast<uint8_t>(cs >> 8)};
  return ::pwrite(fd_, bytes, 2, delay_at_) == 2;
}

bool GifRecorder::hold(uint64_t ms, std::string *error) {
  if (fd_ < 0 || failed_ || delay_at_ < 0 || ms == 0) return !failed_;
  hold_ms_ += ms;
  if (!patch_delay()) {
    write_errno_ = errno;
    failed_ = true;
    return fail(error, failure());
  }
  return true;
}

bool GifRecorder::end_at_last_whole_frame() {
  const long end = complete_at_;
  const uint8_t trailer = ';';
  return ::ftruncate(fd_, end) == 0 && ::pwrite(fd_, &trailer, 1, end) == 1;
}

bool GifRecorder::finish(std::string *error) {
  if (fd_ < 0) return true;
  const std::string prefix = failure_prefix("GIF", path_, setting_);
  // giflib's own close writes the trailer through output(), then frees. After
  // a failed write the file instead ends after the last whole frame (the
  // truncation gives back the room a full disk lacked for the trailer).
  int err = 0;
  const bool had_failed = failed_;
  bool ok = EGifCloseFile(static_cast<GifFileType *>(gif_), &err) == GIF_OK && flush();
  gif_ = nullptr;
  int why = ok ? 0 : (write_errno_ ? write_errno_ : EIO);
  if (!ok && whole_frames_) {
    ok = end_at_last_whole_frame();
    if (!ok) why = errno;
  }
  if (::close(fd_) != 0 && ok) {
    ok = false;
    why = errno;
  }
  fd_ = -1;
  if (ok && !whole_frames_) {
    // Nothing to show: no GIF, and whatever was at the name stays.
    ::unlink(temp_path_);
    return true;
  }
  if (!ok || ::rename(temp_path_, target_) != 0) {
    if (ok) why = errno;
    ::unlink(temp_path_);
    // A failure already said when it happened is not said again.
    return had_failed || fail(error, prefix + reason(why));
  }
  return true;
}

void GifRecorder::finish_from_signal() {
  if (fd_ < 0) return;
  const int fd = fd_;
  fd_ = -1;
  // A frame being written when the signal came is dropped: the file ends
  // after the last whole one.
  const bool ok = whole_frames_ && ::ftruncate(fd, complete_at_) == 0 &&
                  ::pwrite(fd, ";", 1, complete_at_) == 1;
  ::close(fd);
  if (!ok || ::rename(temp_path_, target_) != 0) ::unlink(temp_path_);
}

}  // namespace pcd8544::emu
