-- Run by ardour7-lua in a new process after record-session.lua. Opens the session in
-- $ORVO_SESSION_DIR on the same back end and saves it as the snapshot "reopened".
-- Writes $ORVO_SESSION_DIR/reopen.done when everything went through.

local dir = assert(os.getenv("ORVO_SESSION_DIR"), "ORVO_SESSION_DIR is not set")

ARDOUR.config():set_hide_dummy_backend(false)
local backend = assert(AudioEngine:set_backend("None (Dummy)", "", ""), "no dummy back end")
backend:set_device_name("Silence")
backend:set_sample_rate(48000)
assert(AudioEngine:start(false) == 0, "the audio engine did not start")

assert(load_session(dir, "session"), "could not open the session")

local route = Session:route_by_name("Vantor")
assert(not route:isnil() and not route:nth_plugin(0):isnil(), "the plug-in did not come back")

-- Let the restored instance run for a moment before its state is read back.
sleep(1)

Session:save_state("reopened", false, false, false, false, false)
io.open(dir .. "/reopen.done", "w"):close()
