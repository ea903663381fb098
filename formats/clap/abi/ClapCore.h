/*
 * Declares the part of CLAP this project speaks, as C structs and tables of function pointers. The
 * host reads clap_plugin_entry, calls init, then calls get_factory with CLAP_PLUGIN_FACTORY_ID,
 * and create_plugin on that factory returns a clap_plugin_t whose function pointers it calls from
 * then on. Each function pointer takes its own struct as first argument, so an implementation
 * reaches its state through ctx, host_data or plugin_data. An event is a clap_event_header_t
 * followed by a type-specific body, read through clap_input_events_t and written through
 * clap_output_events_t.
 */
#pragma once

// The core of the CLAP 1.2 plug-in ABI (entry, factory, plug-in, host, events,
// processing and streams), declared for this project. Layouts follow the C ABI
// exactly; the static_asserts at the end pin the 64-bit layouts.

#include <cstddef>
#include <cstdint>

#if defined(_WIN32)
 // On 32-bit Windows this makes the function pointers match the C calling convention the host
 // uses; x64 compilers ignore it.
 #define VAMOR_CLAP_ABI __cdecl
#else
 #define VAMOR_CLAP_ABI
#endif

// C linkage and C layout for everything inside, so the host, which may be written in C, sees
// identical symbols and structs.
extern "C"
{
enum : uint32_t
{
    CLAP_VERSION_MAJOR = 1,
    CLAP_VERSION_MINOR = 2,
    CLAP_VERSION_REVISION = 7
};

enum : uint32_t
{
    // Fixed sizes for character arrays in CLAP info structs; a name fills at most 255 chars plus
    // the terminator.
    CLAP_NAME_SIZE = 256,
    CLAP_PATH_SIZE = 1024
};

typedef uint32_t clap_id;
// UINT32_MAX marks "no id", so valid ids run from 0 to UINT32_MAX - 1.
static constexpr clap_id CLAP_INVALID_ID = UINT32_MAX;

typedef struct clap_version
{
    uint32_t major;
    uint32_t minor;
    uint32_t revision;
} clap_version_t;

// A host accepts a plug-in built against any 1.x version.
inline bool clap_version_is_compatible (clap_version_t v) { return v.major >= 1; }

struct clap_plugin;
struct clap_host;

typedef struct clap_plugin_descriptor
{
    clap_version_t clap_version;
    const char* id;
    const char* name;
    const char* vendor;
    const char* url;
    const char* manual_url;
    const char* support_url;
    const char* version;
    const char* description;
    const char* const* features; // null-terminated
} clap_plugin_descriptor_t;

//==============================================================================
// Events

static constexpr uint16_t CLAP_CORE_EVENT_SPACE_ID = 0;

typedef struct clap_event_header
{
    // The byte size of the whole event, header included, lets a reader step past event types it
    // does not know.
    uint32_t size;
    uint32_t time; // sample offset within the block
    // Event types below are defined only in CLAP_CORE_EVENT_SPACE_ID, so a type must be checked
    // together with its space.
    uint16_t space_id;
    uint16_t type;
    uint32_t flags;
} clap_event_header_t;

enum : uint32_t
{
    CLAP_EVENT_IS_LIVE = 1u << 0,
    CLAP_EVENT_DONT_RECORD = 1u << 1
};

enum : uint16_t
{
    CLAP_EVENT_NOTE_ON = 0,
    CLAP_EVENT_NOTE_OFF = 1,
    CLAP_EVENT_NOTE_CHOKE = 2,
    CLAP_EVENT_NOTE_END = 3,
    CLAP_EVENT_NOTE_EXPRESSION = 4,
    CLAP_EVENT_PARAM_VALUE = 5,
    CLAP_EVENT_PARAM_MOD = 6,
    CLAP_EVENT_PARAM_GESTURE_BEGIN = 7,
    CLAP_EVENT_PARAM_GESTURE_END = 8,
    CLAP_EVENT_TRANSPORT = 9,
    CLAP_EVENT_MIDI = 10,
    CLAP_EVENT_MIDI_SYSEX = 11,
    CLAP_EVENT_MIDI2 = 12
};

typedef struct clap_event_note
{
    clap_event_header_t header;
    int32_t note_id;
    int16_t port_index;
    int16_t channel;
    int16_t key;
    double velocity;
} clap_event_note_t;

typedef struct clap_event_param_value
{
    clap_event_header_t header;
    clap_id param_id;
    // Opaque pointer that the plug-in hands out in its parameter info and the host echoes back.
    void* cookie;
    // As in CLAP, -1 in note_id, port_index, channel or key acts as a wildcard.
    int32_t note_id;
    int16_t port_index;
    int16_t channel;
    int16_t key;
    double value; // plain value
} clap_event_param_value_t;

typedef struct clap_event_param_gesture
{
    clap_event_header_t header;
    clap_id param_id;
} clap_event_param_gesture_t;

typedef struct clap_event_midi
{
    clap_event_header_t header;
    uint16_t port_index;
    // The header is 16 bytes and port_index brings this to 18, so data starts at 18; the 21 bytes
    // are padded to 24 by the header's 4-byte alignment.
    uint8_t data[3];
} clap_event_midi_t;

typedef struct clap_event_transport clap_event_transport_t; // read by nothing here

typedef struct clap_input_events
{
    void* ctx;
    uint32_t (VAMOR_CLAP_ABI* size) (const struct clap_input_events* list);
    const clap_event_header_t* (VAMOR_CLAP_ABI* get) (const struct clap_input_events* list, uint32_t index);
} clap_input_events_t;

typedef struct clap_output_events
{
    void* ctx;
    // Returns false when the host's list cannot take the event, so the caller must handle a
    // refused push.
    bool (VAMOR_CLAP_ABI* try_push) (const struct clap_output_events* list, const clap_event_header_t* event);
} clap_output_events_t;

//==============================================================================
// Processing

typedef int32_t clap_process_status;
enum : int32_t
{
    CLAP_PROCESS_ERROR = 0,
    CLAP_PROCESS_CONTINUE = 1,
    CLAP_PROCESS_CONTINUE_IF_NOT_QUIET = 2,
    CLAP_PROCESS_TAIL = 3,
    CLAP_PROCESS_SLEEP = 4
};

typedef struct clap_audio_buffer
{
    // The buffer carries either 32-bit or 64-bit sample pointers per channel; the other member is
    // expected to be null.
    float** data32;
    double** data64;
    uint32_t channel_count;
    uint32_t latency;
    // Bit n set means channel n holds one constant value for the whole block.
    uint64_t constant_mask;
} clap_audio_buffer_t;

typedef struct clap_process
{
    // A sample counter that only grows; CLAP gives -1 when the host has none.
    int64_t steady_time;
    uint32_t frames_count;
    const clap_event_transport_t* transport;
    const clap_audio_buffer_t* audio_inputs;
    // Non-const because the plug-in writes its output samples and constant_mask here.
    clap_audio_buffer_t* audio_outputs;
    uint32_t audio_inputs_count;
    uint32_t audio_outputs_count;
    const clap_input_events_t* in_events;
    const clap_output_events_t* out_events;
} clap_process_t;

//==============================================================================
// Host and plug-in

typedef struct clap_host
{
    clap_version_t clap_version;
    void* host_data;
    const char* name;
    const char* vendor;
    const char* url;
    const char* version;
    // Returns null when the host does not implement the requested extension.
    const void* (VAMOR_CLAP_ABI* get_extension) (const struct clap_host* host, const char* extension_id);
    void (VAMOR_CLAP_ABI* request_restart) (const struct clap_host* host);
    void (VAMOR_CLAP_ABI* request_process) (const struct clap_host* host);
    // Asks the host to call on_main_thread soon, on the main thread; it is the way to move work
    // off other threads.
    void (VAMOR_CLAP_ABI* request_callback) (const struct clap_host* host);
} clap_host_t;

typedef struct clap_plugin
{
    const clap_plugin_descriptor_t* desc;
    // Free for the plug-in; the host passes the struct back on every call, and this field leads to
    // the object.
    void* plugin_data;
    bool (VAMOR_CLAP_ABI* init) (const struct clap_plugin* plugin);
    void (VAMOR_CLAP_ABI* destroy) (const struct clap_plugin* plugin);
    bool (VAMOR_CLAP_ABI* activate) (const struct clap_plugin* plugin, double sample_rate,
                                     uint32_t min_frames_count, uint32_t max_frames_count);
    void (VAMOR_CLAP_ABI* deactivate) (const struct clap_plugin* plugin);
    bool (VAMOR_CLAP_ABI* start_processing) (const struct clap_plugin* plugin);
    void (VAMOR_CLAP_ABI* stop_processing) (const struct clap_plugin* plugin);
    void (VAMOR_CLAP_ABI* reset) (const struct clap_plugin* plugin);
    clap_process_status (VAMOR_CLAP_ABI* process) (const struct clap_plugin* plugin, const clap_process_t* process);
    // Returns the plug-in's table for the given id, or null when it is not supported.
    const void* (VAMOR_CLAP_ABI* get_extension) (const struct clap_plugin* plugin, const char* id);
    void (VAMOR_CLAP_ABI* on_main_thread) (const struct clap_plugin* plugin);
} clap_plugin_t;

//==============================================================================
// Factory and entry

static constexpr const char CLAP_PLUGIN_FACTORY_ID[] = "clap.plugin-factory";

typedef struct clap_plugin_factory
{
    uint32_t (VAMOR_CLAP_ABI* get_plugin_count) (const struct clap_plugin_factory* factory);
    const clap_plugin_descriptor_t* (VAMOR_CLAP_ABI* get_plugin_descriptor) (const struct clap_plugin_factory* factory,
                                                                             uint32_t index);
    // Returns null when plugin_id names no plug-in of this factory.
    const clap_plugin_t* (VAMOR_CLAP_ABI* create_plugin) (const struct clap_plugin_factory* factory,
                                                          const clap_host_t* host, const char* plugin_id);
} clap_plugin_factory_t;

typedef struct clap_plugin_entry
{
    clap_version_t clap_version;
    bool (VAMOR_CLAP_ABI* init) (const char* plugin_path);
    void (VAMOR_CLAP_ABI* deinit) (void);
    const void* (VAMOR_CLAP_ABI* get_factory) (const char* factory_id);
} clap_plugin_entry_t;

//==============================================================================
// Streams (used by the state extension)

typedef struct clap_istream
{
    // Opaque host pointer for the stream callback.
    void* ctx;
    // Bytes read, 0 at the end of the stream, -1 on error.
    int64_t (VAMOR_CLAP_ABI* read) (const struct clap_istream* stream, void* buffer, uint64_t size);
} clap_istream_t;

typedef struct clap_ostream
{
    void* ctx;
    // Bytes written, -1 on error.
    int64_t (VAMOR_CLAP_ABI* write) (const struct clap_ostream* stream, const void* buffer, uint64_t size);
} clap_ostream_t;
} // extern "C"

#if UINTPTR_MAX == UINT64_MAX
// Three 4-byte fields give 12 bytes.
static_assert (sizeof (clap_version_t) == 12);
// The version takes 12 bytes, padded to 16 for the first pointer; nine 8-byte pointers follow, 16
// + 72 = 88.
static_assert (sizeof (clap_plugin_descriptor_t) == 88 && offsetof (clap_plugin_descriptor_t, id) == 16);
// 4 + 4 + 2 + 2 + 4 = 16.
static_assert (sizeof (clap_event_header_t) == 16);
// param_id sits right after the 16-byte header; cookie is aligned from 20 to 24.
static_assert (offsetof (clap_event_param_value_t, param_id) == 16 && offsetof (clap_event_param_value_t, cookie) == 24);
static_assert (offsetof (clap_event_param_value_t, note_id) == 32 && offsetof (clap_event_param_value_t, key) == 40);
// key ends at 42, so value is aligned to 48 and the struct ends at 56.
static_assert (offsetof (clap_event_param_value_t, value) == 48 && sizeof (clap_event_param_value_t) == 56);
// A 16-byte header plus a 4-byte id, with 4-byte alignment, leaves no padding.
static_assert (sizeof (clap_event_param_gesture_t) == 20);
static_assert (offsetof (clap_event_midi_t, data) == 18 && sizeof (clap_event_midi_t) == 24);
// key ends at 26, so velocity is aligned to 32, for 40 in all.
static_assert (offsetof (clap_event_note_t, velocity) == 32 && sizeof (clap_event_note_t) == 40);
// Two pointers, two 4-byte counts and an 8-byte mask make 32.
static_assert (sizeof (clap_audio_buffer_t) == 32 && offsetof (clap_audio_buffer_t, constant_mask) == 24);
// frames_count follows the 8-byte steady_time; 4 bytes of padding put transport at 16.
static_assert (offsetof (clap_process_t, frames_count) == 8 && offsetof (clap_process_t, transport) == 16);
static_assert (offsetof (clap_process_t, audio_inputs_count) == 40 && offsetof (clap_process_t, in_events) == 48);
// The three pointers end at 40, the two counts fill 40 to 48, and the two event pointers end at
// 64.
static_assert (sizeof (clap_process_t) == 64);
static_assert (offsetof (clap_host_t, host_data) == 16 && offsetof (clap_host_t, get_extension) == 56);
// Four strings after host_data end at 56; four function pointers follow, to 88.
static_assert (sizeof (clap_host_t) == 88);
// Two pointers precede init, and twelve 8-byte members make 96.
static_assert (offsetof (clap_plugin_t, init) == 16 && sizeof (clap_plugin_t) == 96);
static_assert (sizeof (clap_plugin_factory_t) == 24);
static_assert (offsetof (clap_plugin_entry_t, init) == 16 && sizeof (clap_plugin_entry_t) == 40);
#endif
