// SystemParameters: every lasting setting, the byte image of "SYSPAR.FFT".
// The file is the 500-byte settings block followed by the 246-byte PlotState,
// little-endian, doubles in IEEE 754 64-bit format, strings NUL-terminated inside
// their fields. The structs are packed: read a member by value; never take the
// address of a double member (it may be unaligned).
#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
struct PlotState {
  double x_min, x_max, y_min, y_max;  // current world window
  double entry_window[4];             // the bounds as passed to plot_graph
  double x_offset, x_scale;           // pixel x = x_scale * X + x_offset
  double y_offset, y_scale;           // pixel y = y_scale * Y + y_offset
  double column_offset, columns_per_pixel;
  double row_offset, rows_per_pixel;
  double cursor_x, cursor_y;          // world position of the last pixel mapped back
  int16_t pixel_x, pixel_y;
  int16_t cell_column, cell_row;
  int16_t hot_spot_x, hot_spot_y;
  int16_t sprite_offset_x, sprite_offset_y;
  int16_t mode;                       // graphics mode to set
  int16_t rows;                       // text rows to set
  int16_t has_mouse;
  uint32_t palette[16];               // 0x00BBGGRR, 6-bit components
  uint8_t routine_slots[16];          // drawing, title, extension, note: meaningless on file
};

struct SystemParameters {
  int16_t current_nb_points;   // 0: 8..1024, a power of two
  int16_t active_memory;       // 2: forced to 0 at start-up
  int16_t printer_type;        // 4: 0 none, 1 IBM-compatible
  char data_path[20];          // 6
  char help_path[20];          // 26
  char user_task_path[20];     // 46
  char macro_path[20];         // 66
  int16_t screen_mode;         // 86: 6, 16, 18 or -3
  int16_t text_rows;           // 88: 25, 30, 60 or -1
  int16_t window_scheme;       // 90: -1..16
  char plot_scale;             // 92
  char pattern1;               // 93
  char pattern2;               // 94
  uint8_t unused_95;
  int16_t first_point;         // 96
  int16_t last_point;          // 98
  int16_t signal_type;         // 100: 0..7
  int16_t noise_type;          // 102: 1 uniform, 2 Gaussian
  int16_t window_type;         // 104: 0..4
  int16_t remove_dc;           // 106
  double signal_delay;         // 108
  double signal_duration;      // 116
  double noise_delay;          // 124
  double noise_duration;       // 132
  uint8_t unused_140[16];
  double sin1_frequency;       // 156
  double sin1_amplitude;       // 164
  double sin1_phase;           // 172
  double sin2_frequency;       // 180
  double sin2_amplitude;       // 188
  double square_frequency;     // 196
  double square_cyclic_ratio;  // 204
  double square_amplitude;     // 212
  double isine_max_frequency;  // 220
  double isine_amplitude;      // 228
  double isine_phase_position; // 236
  double decay_time_constant;  // 244
  double decay_amplitude;      // 252
  double sawtooth_frequency;   // 260
  double sawtooth_amplitude;   // 268
  double sampling_jitter;      // 276
  double adc_bits;             // 284
  double noise_mean;           // 292
  double noise_sigma;          // 300
  double class_lower;          // 308
  double class_upper;          // 316
  int16_t class_count;         // 324: 10..1024
  double baud_rate;            // 326
  double wait_ticks;           // 334
  double generated_length;     // 342
  uint8_t unused_350[40];
  int16_t signal_source;       // 390: 0..11
  uint8_t unused_392[2];
  int16_t adc_present;         // 394
  uint8_t reserved[104];       // 396: kept as read, written back unchanged
  PlotState plot;              // 500
};
#pragma pack(pop)

static_assert(sizeof(PlotState) == 246);
static_assert(offsetof(PlotState, entry_window) == 32);
static_assert(offsetof(PlotState, x_offset) == 64);
static_assert(offsetof(PlotState, column_offset) == 96);
static_assert(offsetof(PlotState, cursor_x) == 128);
static_assert(offsetof(PlotState, pixel_x) == 144);
static_assert(offsetof(PlotState, cell_column) == 148);
static_assert(offsetof(PlotState, hot_spot_x) == 152);
static_assert(offsetof(PlotState, sprite_offset_x) == 156);
static_assert(offsetof(PlotState, mode) == 160);
static_assert(offsetof(PlotState, rows) == 162);
static_assert(offsetof(PlotState, has_mouse) == 164);
static_assert(offsetof(PlotState, palette) == 166);
static_assert(offsetof(PlotState, routine_slots) == 230);

static_assert(sizeof(SystemParameters) == 746);
static_assert(offsetof(SystemParameters, active_memory) == 2);
static_assert(offsetof(SystemParameters, printer_type) == 4);
static_assert(offsetof(SystemParameters, data_path) == 6);
static_assert(offsetof(SystemParameters, help_path) == 26);
static_assert(offsetof(SystemParameters, user_task_path) == 46);
static_assert(offsetof(SystemParameters, macro_path) == 66);
static_assert(offsetof(SystemParameters, screen_mode) == 86);
static_assert(offsetof(SystemParameters, text_rows) == 88);
static_assert(offsetof(SystemParameters, window_scheme) == 90);
static_assert(offsetof(SystemParameters, plot_scale) == 92);
static_assert(offsetof(SystemParameters, pattern1) == 93);
static_assert(offsetof(SystemParameters, pattern2) == 94);
static_assert(offsetof(SystemParameters, first_point) == 96);
static_assert(offsetof(SystemParameters, last_point) == 98);
static_assert(offsetof(SystemParameters, signal_type) == 100);
static_assert(offsetof(SystemParameters, noise_type) == 102);
static_assert(offsetof(SystemParameters, window_type) == 104);
static_assert(offsetof(SystemParameters, remove_dc) == 106);
static_assert(offsetof(SystemParameters, signal_delay) == 108);
static_assert(offsetof(SystemParameters, signal_duration) == 116);
static_assert(offsetof(SystemParameters, noise_delay) == 124);
static_assert(offsetof(SystemParameters, noise_duration) == 132);
static_assert(offsetof(SystemParameters, sin1_frequency) == 156);
static_assert(offsetof(SystemParameters, sin2_amplitude) == 188);
static_assert(offsetof(SystemParameters, square_frequency) == 196);
static_assert(offsetof(SystemParameters, isine_max_frequency) == 220);
static_assert(offsetof(SystemParameters, decay_time_constant) == 244);
static_assert(offsetof(SystemParameters, sawtooth_frequency) == 260);
static_assert(offsetof(SystemParameters, sampling_jitter) == 276);
static_assert(offsetof(SystemParameters, adc_bits) == 284);
static_assert(offsetof(SystemParameters, noise_mean) == 292);
static_assert(offsetof(SystemParameters, noise_sigma) == 300);
static_assert(offsetof(SystemParameters, class_lower) == 308);
static_assert(offsetof(SystemParameters, class_upper) == 316);
static_assert(offsetof(SystemParameters, class_count) == 324);
static_assert(offsetof(SystemParameters, baud_rate) == 326);
static_assert(offsetof(SystemParameters, wait_ticks) == 334);
static_assert(offsetof(SystemParameters, generated_length) == 342);
static_assert(offsetof(SystemParameters, signal_source) == 390);
static_assert(offsetof(SystemParameters, adc_present) == 394);
static_assert(offsetof(SystemParameters, reserved) == 396);
static_assert(offsetof(SystemParameters, plot) == 500);

extern SystemParameters params;

constexpr const char* kSettingsFileName = "SYSPAR.FFT";

// The settings a new "SYSPAR.FFT" holds: every field inside the range its
// editing form accepts, the reserved bytes zero, the colour palette.
SystemParameters default_parameters();

// Sets the help path prefix; false, the path left as it was, when `prefix` is
// longer than the field's 19 characters.
bool set_help_path(SystemParameters& p, const char* prefix);
// The same for the user-task path.
bool set_user_task_path(SystemParameters& p, const char* prefix);

// Fills the 16 palette entries: 0 the colour set, 1 the monochrome set.
void default_palette(int set);

// Brings values that could make a later operation write outside a memory or a
// buffer into range (point counts, plot range, class count, path terminators).
void sanitize_parameters(SystemParameters& p);

// Reads "SYSPAR.FFT" from the current directory; a short file loads what it
// holds over a zeroed record. Returns false, the record untouched, when the file
// cannot be opened or is not a regular file (a directory, a FIFO, a device);
// symbolic links are followed.
bool read_parameters_file(const char* path, SystemParameters& p);
// Writes the record as pc::save_file saves a file (through a link, keeping the
// permissions, atomically where the directory allows); false on any failure,
// and for a file the user may not write.
bool write_parameters_file(const char* path, const SystemParameters& p);
