-- Run by ardour7-lua. Creates a session in $ORVO_SESSION_DIR at 48 kHz and 120 BPM with the
-- plug-in on a MIDI track whose MIDI output feeds a second, armed MIDI track; records a few
-- seconds, saves the snapshot "created", changes "Transpose" to +7 through Ardour's control and
-- saves the session. Writes $ORVO_SESSION_DIR/record.done when everything went through.

local dir = assert(os.getenv("ORVO_SESSION_DIR"), "ORVO_SESSION_DIR is not set")
local rate = 48000

-- The dummy back end, chosen explicitly: without a choice the tool takes its "Unit-Test" instance,
-- which shifts every recorded event one period early.
ARDOUR.config():set_hide_dummy_backend(false)
local backend = assert(AudioEngine:set_backend("None (Dummy)", "", ""), "no dummy back end")
backend:set_device_name("Silence")
backend:set_sample_rate(rate)
assert(AudioEngine:start(false) == 0, "the audio engine did not start")

assert(create_session(dir, "session", rate), "could not create the session")
assert(Temporal.TempoMap.read():tempo_at(Temporal.timepos_t(0)):note_types_per_minute() == 120, "tempo is not 120 BPM")

local midi = ARDOUR.ChanCount(ARDOUR.DataType("midi"), 1)
local stereo = ARDOUR.ChanCount(ARDOUR.DataType("audio"), 2)
local info = ARDOUR.LuaAPI.new_plugin_info("Orvo Scale Vantor", ARDOUR.PluginType.VST3)
assert(not info:isnil(), "Ardour does not know the plug-in")

-- Strict I/O off, so that the track gets a MIDI output for the plug-in's notes.
local vantor = Session:new_midi_track(midi, stereo, false, info, nil, nil, 1, "Vantor",
    ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true, false):front()
local capture = Session:new_midi_track(midi, midi, false, ARDOUR.PluginInfo(), nil, nil, 1, "Capture",
    ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, false, false):front()
assert(not vantor:nth_plugin(0):isnil(), "the plug-in was not instantiated")

local vantorMidiOut
local outputs = vantor:output()
for i = 0, outputs:n_ports():n_total() - 1 do
    if outputs:nth(i):name():find("midi") then vantorMidiOut = outputs:nth(i) end
end
assert(vantorMidiOut, "the plug-in's track has no MIDI output")

capture:input():disconnect_all(nil)
assert(capture:input():connect(capture:input():nth(0), vantorMidiOut:name(), nil) == 0, "could not connect the tracks")

capture:rec_enable_control():set_value(1, PBD.GroupControlDisposition.NoGroup)
Session:maybe_enable_record(false)
Session:request_roll(ARDOUR.TransportRequestSource.TRS_UI)

local function waitFor(condition, seconds)
    for _ = 1, seconds * 20 do
        if condition() then return true end
        sleep(0.05)
    end
    return condition()
end

assert(waitFor(function() return Session:transport_sample() >= 4 * rate end, 30), "the transport did not roll")
Session:request_stop(false, false, ARDOUR.TransportRequestSource.TRS_UI)
assert(waitFor(function() return not Session:transport_rolling() end, 10), "the transport did not stop")
assert(waitFor(function() return capture:playlist():region_list():size() == 1 end, 10), "nothing was recorded")

-- Nothing was changed since the track was created: every control must show the plug-in's value.
Session:save_state("created", false, false, false, false, false)

local insert = vantor:nth_plugin(0):to_insert()
local plugin = insert:plugin(0)
local transpose
for i = 0, plugin:parameter_count() - 1 do
    if plugin:parameter_label(i) == "Transpose" then transpose = i end
end
assert(transpose, "no Transpose control")

-- +7 semitones in the range -24..24, as a normalised value.
local control = insert:to_automatable():automation_control(Evoral.Parameter(ARDOUR.AutomationType.PluginAutomation, 0, transpose), false)
control:set_value((7 + 24) / 48, PBD.GroupControlDisposition.NoGroup)
-- The plug-in takes the change with the next processed cycle.
sleep(1)

Session:save_state("", false, false, false, false, false)
io.open(dir .. "/record.done", "w"):close()
