-- Makes the trial's session: one MIDI track, "gen", holding the plug-in (VARNIX_TRIAL_FORMAT:
-- LV2 or VST3) and after it the trial's capture, on the Dummy back end at 48 kHz.
-- Run by trial.sh through ardour7-lua; saves the session and quits.
io.stdout:setvbuf ("no")

local dir = os.getenv ("VARNIX_TRIAL_SESSION_DIR")
local name = os.getenv ("VARNIX_TRIAL_SESSION_NAME")
local format = os.getenv ("VARNIX_TRIAL_FORMAT")
local plugin_type = format == "VST3" and ARDOUR.PluginType.VST3 or ARDOUR.PluginType.LV2
-- The plug-in by its name (another LV2 plug-in in the position probe's sessions).
local plugin_name = os.getenv ("VARNIX_TRIAL_PLUGIN") or "VarnixVST"

local backend = AudioEngine:set_backend ("None (Dummy)", "", "")
backend:set_driver ("Normal Speed")
backend:set_device_name ("Silence")
backend:set_buffer_size (256)
backend:set_sample_rate (48000)

local s = create_session (dir, name, 48000)
assert (s, "no session made")

local midi1 = ARDOUR.ChanCount (ARDOUR.DataType ("midi"), 1)
local tl = Session:new_midi_track (midi1, midi1, false, ARDOUR.PluginInfo (), nil, nil, 1, "gen",
                                   ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true, false)
local track = tl:front ()

local plugin = ARDOUR.LuaAPI.new_plugin (Session, plugin_name, plugin_type, "")
if plugin:isnil () then
	print ("TRIAL_ERROR the " .. format .. " plug-in " .. plugin_name .. " was not found")
	os.exit (2)
end
if track:add_processor_by_index (plugin, -1, nil, true) ~= 0 then
	print ("TRIAL_ERROR the plug-in could not be added to the track")
	os.exit (2)
end
local capture = ARDOUR.LuaAPI.new_plugin (Session, "Varnix Trial Capture", ARDOUR.PluginType.Lua, "")
if capture:isnil () or track:add_processor_by_index (capture, -1, nil, true) ~= 0 then
	print ("TRIAL_ERROR the capture could not be added")
	os.exit (2)
end

Session:save_state ("", false, false, false, false, false)
print ("TRIAL_SESSION " .. dir .. " " .. name)
close_session ()
