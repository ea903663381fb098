/*
 * Declares the C-layout tables that a plug-in and its host exchange for each optional extension:
 * an id string per extension, plain data structs that one side fills for the other, bit-flag
 * constants, and structs of function pointers whose first argument is always the caller's own
 * plug-in or host handle. Nothing here holds state or runs code; every type is read by a
 * separately built binary, so only member order, widths and padding matter. The static_asserts at
 * the end pin the 64-bit layouts byte for byte, so a reordered or resized member fails to compile
 * rather than shifting offsets the other side reads.
 */
#pragma once

// The CLAP 1.2 extensions this project uses, plug-in and host sides.

#include "formats/clap/abi/ClapCore.h"

// C linkage and plain structs keep every type here free of C++ layout rules; reordering or
// resizing any member changes the offsets the other side uses.
extern "C"
{
// Each id is a constexpr char array that includes its terminating NUL, so sizeof gives the length
// plus one: sizeof (CLAP_EXT_STATE) is 11 for the 10 characters of "clap.state".
static constexpr const char CLAP_EXT_STATE[] = "clap.state";
static constexpr const char CLAP_EXT_RENDER[] = "clap.render";
static constexpr const char CLAP_EXT_TRACK_INFO[] = "clap.track-info/1";
static constexpr const char CLAP_EXT_TRACK_INFO_COMPAT[] = "clap.track-info.draft/1";
static constexpr const char CLAP_EXT_LATENCY[] = "clap.latency";
static constexpr const char CLAP_EXT_AUDIO_PORTS[] = "clap.audio-ports";
static constexpr const char CLAP_EXT_AUDIO_PORTS_CONFIG[] = "clap.audio-ports-config";
static constexpr const char CLAP_EXT_PARAMS[] = "clap.params";
static constexpr const char CLAP_EXT_NOTE_PORTS[] = "clap.note-ports";
static constexpr const char CLAP_EXT_NOTE_NAME[] = "clap.note-name";
static constexpr const char CLAP_EXT_TIMER_SUPPORT[] = "clap.timer-support";
static constexpr const char CLAP_EXT_POSIX_FD_SUPPORT[] = "clap.posix-fd-support";
static constexpr const char CLAP_EXT_TAIL[] = "clap.tail";
static constexpr const char CLAP_EXT_GUI[] = "clap.gui";

//==============================================================================
// state

typedef struct clap_plugin_state
{
    // Both take the stream as a table of functions declared in ClapCore.h and report success as a
    // bool; save writes through the output stream and load reads through the input stream.
    bool (VAMOR_CLAP_ABI* save) (const clap_plugin_t* plugin, const clap_ostream_t* stream);
    bool (VAMOR_CLAP_ABI* load) (const clap_plugin_t* plugin, const clap_istream_t* stream);
} clap_plugin_state_t;

typedef struct clap_host_state
{
    // Takes nothing beyond the host handle, so the call carries no detail of what changed.
    void (VAMOR_CLAP_ABI* mark_dirty) (const clap_host_t* host);
} clap_host_state_t;

//==============================================================================
// render

typedef int32_t clap_plugin_render_mode;
// The mode is a typedef of int32_t and the constants live in an unnamed enum, so the parameter's
// width is fixed at 4 bytes instead of depending on how wide a compiler makes an enum type.
enum : int32_t
{
    CLAP_RENDER_REALTIME = 0,
    CLAP_RENDER_OFFLINE = 1
};

typedef struct clap_plugin_render
{
    bool (VAMOR_CLAP_ABI* has_hard_realtime_requirement) (const clap_plugin_t* plugin);
    bool (VAMOR_CLAP_ABI* set) (const clap_plugin_t* plugin, clap_plugin_render_mode mode);
} clap_plugin_render_t;

//==============================================================================
// track-info

enum : uint64_t
{
    // Bits OR'd into clap_track_info::flags. The values fit in 32 bits, but the enum is based on
    // uint64_t to match that 64-bit field.
    CLAP_TRACK_INFO_HAS_TRACK_NAME = 1u << 0,
    CLAP_TRACK_INFO_HAS_TRACK_COLOR = 1u << 1,
    CLAP_TRACK_INFO_HAS_AUDIO_CHANNEL = 1u << 2,
    CLAP_TRACK_INFO_IS_FOR_RETURN_TRACK = 1u << 3,
    CLAP_TRACK_INFO_IS_FOR_BUS = 1u << 4,
    CLAP_TRACK_INFO_IS_FOR_MASTER = 1u << 5
};

// Four single bytes in alpha, red, green, blue order with no padding, so the struct is 4 bytes and
// sits at offsets 264 to 267 inside clap_track_info.
typedef struct clap_color
{
    uint8_t alpha;
    uint8_t red;
    uint8_t green;
    uint8_t blue;
} clap_color_t;

// On 64-bit builds flags fills bytes 0 to 7 and name 8 to 263, which makes CLAP_NAME_SIZE 256;
// color follows at 264, audio_channel_count at 268 and the pointer at 272, 280 bytes in all.
typedef struct clap_track_info
{
    uint64_t flags;
    char name[CLAP_NAME_SIZE];
    clap_color_t color;
    int32_t audio_channel_count;
    const char* audio_port_type;
} clap_track_info_t;

typedef struct clap_plugin_track_info
{
    void (VAMOR_CLAP_ABI* changed) (const clap_plugin_t* plugin);
} clap_plugin_track_info_t;

typedef struct clap_host_track_info
{
    // The caller supplies the struct and the host fills it; the bool says whether it did.
    bool (VAMOR_CLAP_ABI* get) (const clap_host_t* host, clap_track_info_t* info);
} clap_host_track_info_t;

//==============================================================================
// latency and tail

typedef struct clap_plugin_latency
{
    // Returns an unsigned 32-bit count, so zero is the smallest figure it can report.
    uint32_t (VAMOR_CLAP_ABI* get) (const clap_plugin_t* plugin);
} clap_plugin_latency_t;

typedef struct clap_host_latency
{
    // Carries no value; the new figure is available only through the plug-in's latency get.
    void (VAMOR_CLAP_ABI* changed) (const clap_host_t* host);
} clap_host_latency_t;

typedef struct clap_plugin_tail
{
    uint32_t (VAMOR_CLAP_ABI* get) (const clap_plugin_t* plugin);
} clap_plugin_tail_t;

typedef struct clap_host_tail
{
    // Carries no value; the new figure is available only through the plug-in's tail get.
    void (VAMOR_CLAP_ABI* changed) (const clap_host_t* host);
} clap_host_tail_t;

//==============================================================================
// audio-ports and audio-ports-config

static constexpr const char CLAP_PORT_MONO[] = "mono";
// Values for the const char* port-type members of the port and config structs below.
static constexpr const char CLAP_PORT_STEREO[] = "stereo";

enum : uint32_t
{
    // Bits OR'd into clap_audio_port_info::flags.
    CLAP_AUDIO_PORT_IS_MAIN = 1u << 0,
    CLAP_AUDIO_PORT_SUPPORTS_64BITS = 1u << 1,
    CLAP_AUDIO_PORT_PREFERS_64BITS = 1u << 2,
    CLAP_AUDIO_PORT_REQUIRES_COMMON_SAMPLE_SIZE = 1u << 3
};

// With a 4-byte id and a 256-byte name, flags lands at 260 and channel_count at 264; 4 bytes of
// padding align port_type to 272, in_place_pair follows at 280, and the size rounds up to 288.
typedef struct clap_audio_port_info
{
    clap_id id;
    char name[CLAP_NAME_SIZE];
    uint32_t flags;
    uint32_t channel_count;
    const char* port_type;
    clap_id in_place_pair;
} clap_audio_port_info_t;

typedef struct clap_plugin_audio_ports
{
    // is_input selects one of two separate lists, so inputs and outputs each have their own index
    // range from 0 to count minus 1.
    uint32_t (VAMOR_CLAP_ABI* count) (const clap_plugin_t* plugin, bool is_input);
    bool (VAMOR_CLAP_ABI* get) (const clap_plugin_t* plugin, uint32_t index, bool is_input,
                                clap_audio_port_info_t* info);
} clap_plugin_audio_ports_t;

// Bits for the host's rescan call; is_rescan_flag_supported takes one such bit at a time, while
// rescan takes an OR of several.
enum : uint32_t
{
    CLAP_AUDIO_PORTS_RESCAN_NAMES = 1u << 0,
    CLAP_AUDIO_PORTS_RESCAN_FLAGS = 1u << 1,
    CLAP_AUDIO_PORTS_RESCAN_CHANNEL_COUNT = 1u << 2,
    CLAP_AUDIO_PORTS_RESCAN_PORT_TYPE = 1u << 3,
    CLAP_AUDIO_PORTS_RESCAN_IN_PLACE_PAIR = 1u << 4,
    CLAP_AUDIO_PORTS_RESCAN_LIST = 1u << 5
};

typedef struct clap_host_audio_ports
{
    bool (VAMOR_CLAP_ABI* is_rescan_flag_supported) (const clap_host_t* host, uint32_t flag);
    void (VAMOR_CLAP_ABI* rescan) (const clap_host_t* host, uint32_t flags);
} clap_host_audio_ports_t;

// The two bools at 268 and 288 are each followed by padding, so main_input_port_type sits at 280,
// main_output_port_type at 296, and the struct is 304 bytes on 64-bit builds.
typedef struct clap_audio_ports_config
{
    clap_id id;
    char name[CLAP_NAME_SIZE];
    uint32_t input_port_count;
    uint32_t output_port_count;
    bool has_main_input;
    uint32_t main_input_channel_count;
    const char* main_input_port_type;
    bool has_main_output;
    uint32_t main_output_channel_count;
    const char* main_output_port_type;
} clap_audio_ports_config_t;

typedef struct clap_plugin_audio_ports_config
{
    uint32_t (VAMOR_CLAP_ABI* count) (const clap_plugin_t* plugin);
    bool (VAMOR_CLAP_ABI* get) (const clap_plugin_t* plugin, uint32_t index, clap_audio_ports_config_t* config);
    // select takes a config's id as reported through get, not its index.
    bool (VAMOR_CLAP_ABI* select) (const clap_plugin_t* plugin, clap_id config_id);
} clap_plugin_audio_ports_config_t;

//==============================================================================
// params

enum : uint32_t
{
    // Bits OR'd into clap_param_info::flags, typed below as clap_param_info_flags.
    CLAP_PARAM_IS_STEPPED = 1u << 0,
    CLAP_PARAM_IS_PERIODIC = 1u << 1,
    CLAP_PARAM_IS_HIDDEN = 1u << 2,
    CLAP_PARAM_IS_READONLY = 1u << 3,
    CLAP_PARAM_IS_BYPASS = 1u << 4,
    CLAP_PARAM_IS_AUTOMATABLE = 1u << 5,
    CLAP_PARAM_IS_AUTOMATABLE_PER_NOTE_ID = 1u << 6,
    CLAP_PARAM_IS_AUTOMATABLE_PER_KEY = 1u << 7,
    CLAP_PARAM_IS_AUTOMATABLE_PER_CHANNEL = 1u << 8,
    CLAP_PARAM_IS_AUTOMATABLE_PER_PORT = 1u << 9,
    CLAP_PARAM_IS_MODULATABLE = 1u << 10,
    CLAP_PARAM_IS_MODULATABLE_PER_NOTE_ID = 1u << 11,
    CLAP_PARAM_IS_MODULATABLE_PER_KEY = 1u << 12,
    CLAP_PARAM_IS_MODULATABLE_PER_CHANNEL = 1u << 13,
    CLAP_PARAM_IS_MODULATABLE_PER_PORT = 1u << 14,
    CLAP_PARAM_REQUIRES_PROCESS = 1u << 15,
    CLAP_PARAM_IS_ENUM = 1u << 16
};
typedef uint32_t clap_param_info_flags;

// id and flags fill the first 8 bytes, so cookie sits at 8 and name at 16 to 271; module runs from
// 272 to 1295, which makes CLAP_PATH_SIZE 1024, and the three doubles from 1296 bring the size to
// 1320.
typedef struct clap_param_info
{
    clap_id id;
    clap_param_info_flags flags;
    void* cookie;
    char name[CLAP_NAME_SIZE];
    char module[CLAP_PATH_SIZE];
    double min_value;
    double max_value;
    double default_value;
} clap_param_info_t;

typedef struct clap_plugin_params
{
    uint32_t (VAMOR_CLAP_ABI* count) (const clap_plugin_t* plugin);
    // get_info is indexed from 0 to count minus 1, while get_value, value_to_text and
    // text_to_value take a parameter id; the two are linked only through clap_param_info::id.
    bool (VAMOR_CLAP_ABI* get_info) (const clap_plugin_t* plugin, uint32_t param_index, clap_param_info_t* param_info);
    bool (VAMOR_CLAP_ABI* get_value) (const clap_plugin_t* plugin, clap_id param_id, double* out_value);
    // The plug-in writes text into out_buffer, which holds out_buffer_capacity bytes.
    bool (VAMOR_CLAP_ABI* value_to_text) (const clap_plugin_t* plugin, clap_id param_id, double value,
                                          char* out_buffer, uint32_t out_buffer_capacity);
    bool (VAMOR_CLAP_ABI* text_to_value) (const clap_plugin_t* plugin, clap_id param_id,
                                          const char* param_value_text, double* out_value);
    // Takes an input event list and an output event list, both typed in ClapCore.h.
    void (VAMOR_CLAP_ABI* flush) (const clap_plugin_t* plugin, const clap_input_events_t* in,
                                  const clap_output_events_t* out);
} clap_plugin_params_t;

enum : uint32_t
{
    // Bits for clap_host_params::rescan.
    CLAP_PARAM_RESCAN_VALUES = 1u << 0,
    CLAP_PARAM_RESCAN_TEXT = 1u << 1,
    CLAP_PARAM_RESCAN_INFO = 1u << 2,
    CLAP_PARAM_RESCAN_ALL = 1u << 3
};

enum : uint32_t
{
    // Bits for clap_host_params::clear, which also names the parameter by id.
    CLAP_PARAM_CLEAR_ALL = 1u << 0,
    CLAP_PARAM_CLEAR_AUTOMATIONS = 1u << 1,
    CLAP_PARAM_CLEAR_MODULATIONS = 1u << 2
};

typedef struct clap_host_params
{
    void (VAMOR_CLAP_ABI* rescan) (const clap_host_t* host, uint32_t flags);
    void (VAMOR_CLAP_ABI* clear) (const clap_host_t* host, clap_id param_id, uint32_t flags);
    void (VAMOR_CLAP_ABI* request_flush) (const clap_host_t* host);
} clap_host_params_t;

//==============================================================================
// note-ports and note-name

enum : uint32_t
{
    // Note dialect bits, used in clap_note_port_info's supported_dialects and preferred_dialect.
    CLAP_NOTE_DIALECT_CLAP = 1u << 0,
    CLAP_NOTE_DIALECT_MIDI = 1u << 1,
    CLAP_NOTE_DIALECT_MIDI_MPE = 1u << 2,
    CLAP_NOTE_DIALECT_MIDI2 = 1u << 3
};

// Three 4-byte members put name at 12; the struct ends at 268 with no tail padding.
typedef struct clap_note_port_info
{
    clap_id id;
    uint32_t supported_dialects;
    uint32_t preferred_dialect;
    char name[CLAP_NAME_SIZE];
} clap_note_port_info_t;

typedef struct clap_plugin_note_ports
{
    uint32_t (VAMOR_CLAP_ABI* count) (const clap_plugin_t* plugin, bool is_input);
    bool (VAMOR_CLAP_ABI* get) (const clap_plugin_t* plugin, uint32_t index, bool is_input,
                                clap_note_port_info_t* info);
} clap_plugin_note_ports_t;

// The 256-byte name comes first, then three 2-byte members at 256, 258 and 260; 2-byte alignment
// leaves the size at 262.
typedef struct clap_note_name
{
    char name[CLAP_NAME_SIZE];
    int16_t port;
    int16_t key;
    int16_t channel;
} clap_note_name_t;

typedef struct clap_plugin_note_name
{
    uint32_t (VAMOR_CLAP_ABI* count) (const clap_plugin_t* plugin);
    // Indexed from 0 to count minus 1, like the other count and get pairs.
    bool (VAMOR_CLAP_ABI* get) (const clap_plugin_t* plugin, uint32_t index, clap_note_name_t* note_name);
} clap_plugin_note_name_t;

//==============================================================================
// timer-support and posix-fd-support

typedef struct clap_plugin_timer_support
{
    void (VAMOR_CLAP_ABI* on_timer) (const clap_plugin_t* plugin, clap_id timer_id);
} clap_plugin_timer_support_t;

typedef struct clap_host_timer_support
{
    // The host writes the new timer's id through timer_id; that id is the one passed back to the
    // plug-in's on_timer.
    bool (VAMOR_CLAP_ABI* register_timer) (const clap_host_t* host, uint32_t period_ms, clap_id* timer_id);
    bool (VAMOR_CLAP_ABI* unregister_timer) (const clap_host_t* host, clap_id timer_id);
} clap_host_timer_support_t;

typedef uint32_t clap_posix_fd_flags_t;
// Bits OR'd into clap_posix_fd_flags_t for registering, modifying and reporting a descriptor.
enum : uint32_t
{
    CLAP_POSIX_FD_READ = 1u << 0,
    CLAP_POSIX_FD_WRITE = 1u << 1,
    CLAP_POSIX_FD_ERROR = 1u << 2
};

typedef struct clap_plugin_posix_fd_support
{
    void (VAMOR_CLAP_ABI* on_fd) (const clap_plugin_t* plugin, int fd, clap_posix_fd_flags_t flags);
} clap_plugin_posix_fd_support_t;

typedef struct clap_host_posix_fd_support
{
    // register_fd and modify_fd take the same flag bits; unregister_fd needs only the descriptor.
    bool (VAMOR_CLAP_ABI* register_fd) (const clap_host_t* host, int fd, clap_posix_fd_flags_t flags);
    bool (VAMOR_CLAP_ABI* modify_fd) (const clap_host_t* host, int fd, clap_posix_fd_flags_t flags);
    bool (VAMOR_CLAP_ABI* unregister_fd) (const clap_host_t* host, int fd);
} clap_host_posix_fd_support_t;

//==============================================================================
// gui

static constexpr const char CLAP_WINDOW_API_WIN32[] = "win32";
// Values for clap_window::api and for the api arguments of the gui calls.
static constexpr const char CLAP_WINDOW_API_COCOA[] = "cocoa";
static constexpr const char CLAP_WINDOW_API_X11[] = "x11";
static constexpr const char CLAP_WINDOW_API_WAYLAND[] = "wayland";

// The api string tells which union member holds the window; all members share offset 8, straight
// after the api pointer.
typedef struct clap_window
{
    const char* api;
    union
    {
        void* cocoa;          // NSView*
        unsigned long x11;    // X11 Window
        void* win32;          // HWND
        void* ptr;
    };
} clap_window_t;

// The three bools take bytes 0 to 2, one byte pads to 4, and the two uint32_t fill 4 to 11, 12
// bytes in all.
typedef struct clap_gui_resize_hints
{
    bool can_resize_horizontally;
    bool can_resize_vertically;
    bool preserve_aspect_ratio;
    uint32_t aspect_ratio_width;
    uint32_t aspect_ratio_height;
} clap_gui_resize_hints_t;

// Each side reaches these entries by their position, so the order of the 15 members is part of the
// layout checked below.
typedef struct clap_plugin_gui
{
    bool (VAMOR_CLAP_ABI* is_api_supported) (const clap_plugin_t* plugin, const char* api, bool is_floating);
    bool (VAMOR_CLAP_ABI* get_preferred_api) (const clap_plugin_t* plugin, const char** api, bool* is_floating);
    bool (VAMOR_CLAP_ABI* create) (const clap_plugin_t* plugin, const char* api, bool is_floating);
    void (VAMOR_CLAP_ABI* destroy) (const clap_plugin_t* plugin);
    bool (VAMOR_CLAP_ABI* set_scale) (const clap_plugin_t* plugin, double scale);
    bool (VAMOR_CLAP_ABI* get_size) (const clap_plugin_t* plugin, uint32_t* width, uint32_t* height);
    bool (VAMOR_CLAP_ABI* can_resize) (const clap_plugin_t* plugin);
    bool (VAMOR_CLAP_ABI* get_resize_hints) (const clap_plugin_t* plugin, clap_gui_resize_hints_t* hints);
    bool (VAMOR_CLAP_ABI* adjust_size) (const clap_plugin_t* plugin, uint32_t* width, uint32_t* height);
    bool (VAMOR_CLAP_ABI* set_size) (const clap_plugin_t* plugin, uint32_t width, uint32_t height);
    bool (VAMOR_CLAP_ABI* set_parent) (const clap_plugin_t* plugin, const clap_window_t* window);
    bool (VAMOR_CLAP_ABI* set_transient) (const clap_plugin_t* plugin, const clap_window_t* window);
    void (VAMOR_CLAP_ABI* suggest_title) (const clap_plugin_t* plugin, const char* title);
    bool (VAMOR_CLAP_ABI* show) (const clap_plugin_t* plugin);
    bool (VAMOR_CLAP_ABI* hide) (const clap_plugin_t* plugin);
} clap_plugin_gui_t;

// Host-side gui calls; closed reports through was_destroyed whether the window went away with it.
typedef struct clap_host_gui
{
    void (VAMOR_CLAP_ABI* resize_hints_changed) (const clap_host_t* host);
    bool (VAMOR_CLAP_ABI* request_resize) (const clap_host_t* host, uint32_t width, uint32_t height);
    bool (VAMOR_CLAP_ABI* request_show) (const clap_host_t* host);
    bool (VAMOR_CLAP_ABI* request_hide) (const clap_host_t* host);
    void (VAMOR_CLAP_ABI* closed) (const clap_host_t* host, bool was_destroyed);
} clap_host_gui_t;
} // extern "C"

#if UINTPTR_MAX == UINT64_MAX
// Checked only when pointers are 64 bits wide; a 32-bit build compiles none of these assertions.
static_assert (offsetof (clap_track_info_t, name) == 8 && offsetof (clap_track_info_t, color) == 264);
static_assert (offsetof (clap_track_info_t, audio_port_type) == 272 && sizeof (clap_track_info_t) == 280);
static_assert (offsetof (clap_audio_port_info_t, flags) == 260 && offsetof (clap_audio_port_info_t, port_type) == 272);
static_assert (sizeof (clap_audio_port_info_t) == 288);
static_assert (offsetof (clap_audio_ports_config_t, input_port_count) == 260);
static_assert (offsetof (clap_audio_ports_config_t, main_input_port_type) == 280);
static_assert (offsetof (clap_audio_ports_config_t, main_output_port_type) == 296);
static_assert (sizeof (clap_audio_ports_config_t) == 304);
static_assert (offsetof (clap_param_info_t, cookie) == 8 && offsetof (clap_param_info_t, name) == 16);
static_assert (offsetof (clap_param_info_t, module) == 272 && offsetof (clap_param_info_t, min_value) == 1296);
static_assert (sizeof (clap_param_info_t) == 1320);
static_assert (offsetof (clap_note_port_info_t, name) == 12 && sizeof (clap_note_port_info_t) == 268);
static_assert (offsetof (clap_note_name_t, port) == 256 && sizeof (clap_note_name_t) == 262);
// x11 is an unsigned long but shares the union with pointers, so it sits at offset 8 and the
// struct is 16 bytes.
static_assert (sizeof (clap_window_t) == 16 && offsetof (clap_window_t, x11) == 8);
static_assert (sizeof (clap_gui_resize_hints_t) == 12);
// 15 entries, counted from is_api_supported to hide, each one pointer wide.
static_assert (sizeof (clap_plugin_gui_t) == 15 * sizeof (void*));
#endif
