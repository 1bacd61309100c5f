// capture.h - the emulated panel's pictures on disk: PNGs of the glass, a
// sheet of frames and an animated GIF.
//
// Every file is written under a temporary name beside its target and renamed
// into place once complete, so a reader (or a program killed mid-write)
// never leaves a truncated picture at the target's name. A capture creates
// or replaces only a regular file: a directory, device, FIFO or socket at its
// name is refused, and a symbolic link is followed to the file it names,
// which is replaced in the link's stead. Files are opened with O_NONBLOCK,
// so a FIFO in the way of the temporary file fails at once instead of
// waiting for a reader, and never as standard input, output or error. Once warmed up (the first
// picture of each size), writing makes no heap allocation: libpng and zlib get their memory from a
// pool kept between pictures, and rows are produced one at a time.
#ifndef PCD8544_EMULATOR_CAPTURE_H
#define PCD8544_EMULATOR_CAPTURE_H

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "pcd8544_emulator.h"

namespace pcd8544::emu {

// A pool that hands out memory for one picture at a time: reset() takes it
// all back, and the blocks are kept for the next picture.
class Arena {
 public:
  Arena() = default;
  Arena(const Arena &) = delete;
  Arena &operator=(const Arena &) = delete;
  ~Arena();
  void *allocate(size_t size);
  void reset();
  // Makes sure the first block holds at least size bytes.
  void reserve(size_t size);

 private:
  struct Block {
    unsigned char *data;
    size_t size, used;
  };
  std::vector<Block> blocks_;
  size_t current_ = 0;
};

// Produces one row of an image: width RGB triples into rgb.
class RowSource {
 public:
  virtual ~RowSource() = default;
  virtual void row(int y, uint8_t *rgb) const = 0;
};

// Writes PNGs, reusing its memory from one picture to the next.
class PngEncoder {
 public:
  // Writes a width x height RGB image, row by row, to path (by way of a
  // temporary file beside it). Returns false and fills *error with one line
  // on failure, naming the setting the path came from if there is one;
  // nothing is left at path then but what was there before.
  bool write(const char *path, int width, int height, const RowSource &rows, std::string *error,
             const char *setting = nullptr);
  // Takes the memory for images up to width pixels wide now, so that
  // writing them later allocates nothing.
  void reserve(int width);

 private:
  Arena arena_;
  std::vector<uint8_t> row_;
};

// Paints rows of glass snapshots: one glass, or a sheet of them with a bezel
// gap of 2 x scale between and around.
class GlassRows : public RowSource {
 public:
  GlassRows(const Glass *frames, int count, int columns, int scale, bool bezel);
  int width() const { return width_; }
  int height() const { return height_; }
  void row(int y, uint8_t *rgb) const override;

 private:
  const Glass *frames_;
  int count_, columns_, scale_, gap_, width_, height_;
};

// The colour of a glass pixel at a PNG position within its cell: dark
// pixels in the glass's ink, light ones in its haze, and from scale 4 up a
// seam on the right and bottom of each dark pixel.
void glass_colour(const Glass &glass, int px, int py, int scale, uint8_t *rgb);

// The largest sheet the encoder takes, in pixels.
inline constexpr long long kMaxSheetPixels = 1LL << 28;

// An animated GIF written as the frames come: each picture is written when
// it first shows, and its hold time is patched into the file as delay()s
// add to it, so the file on disk is a whole GIF but for its last byte.
// finish() adds that byte and renames the file into place. Whatever ends
// the run (a failed write, a signal), the GIF at its name is whole: it ends
// after the last frame written completely, and with no frame at all there is
// no GIF.
class GifRecorder {
 public:
  GifRecorder() = default;
  GifRecorder(const GifRecorder &) = delete;
  GifRecorder &operator=(const GifRecorder &) = delete;
  ~GifRecorder();

  // Creates the temporary file for path; false and *error (naming the
  // setting, if given) on failure.
  bool open(const std::string &path, int scale, std::string *error, const char *setting = nullptr);
  bool is_open() const { return fd_ >= 0; }

  // A frame ended showing this glass: a picture that differs from the last
  // one becomes a new GIF frame; the same picture holds on.
  bool frame(const Glass &glass, std::string *error);
  // The picture on the glass was held for ms more.
  bool hold(uint64_t ms, std::string *error);
  // Ends the file and renames it into place.
  bool finish(std::string *error);
  // The same from a signal handler: only ftruncate(), pwrite(), close(),
  // rename() and unlink().
  void finish_from_signal();

  uint64_t frames() const { return frames_; }

  // giflib's output: n bytes more of the file; n, or 0 on failure.
  int output(const uint8_t *bytes, int n);

 private:
  bool put(const uint8_t *bytes, size_t n);
  bool flush();
  bool write_frame(const Glass &glass);
  bool patch_delay();
  bool end_at_last_whole_frame();
  std::string failure() const;

  int fd_ = -1;
  void *gif_ = nullptr;  // GifFileType
  int scale_ = 1;
  char path_[4096] = {};
  char target_[4096] = {};  // path_, its links followed
  char temp_path_[4096 + 8] = {};
  const char *setting_ = nullptr;
  Glass last_;
  bool have_last_ = false;
  uint64_t frames_ = 0;
  uint64_t hold_ms_ = 0;     // of the picture written last
  long long delay_at_ = -1;  // file offset of its delay field
  long long offset_ = 0;     // bytes written so far (and buffered)
  bool failed_ = false;
  int write_errno_ = 0;
  // Where the file may end whole (after the header or the last whole frame),
  // and whether a frame is in it: what a signal handler reads.
  std::atomic<long> complete_at_{0};
  std::atomic<int> whole_frames_{0};
  std::vector<uint8_t> buffer_;
  std::vector<uint8_t> line_;
};

// The temporary name beside path: path + ".tmp". False when it does not fit.
bool temporary_path(const char *path, char *out, size_t size);

// The file a capture at path writes: path with its symbolic links followed
// (the file may not exist yet). False, with *why one phrase ("a character
// device", "the path is too long"), when what is there is not a regular file.
bool capture_target(const char *path, char *out, size_t size, const char **why);

}  // namespace pcd8544::emu

#endif  // PCD8544_EMULATOR_CAPTURE_H
