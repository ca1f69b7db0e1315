-- Plays one case of the trial in a session made by make_session.lua and prepared by
-- trial.py (the plug-in's state, the tempo map, the loop range), on the Dummy back end at
-- 48 kHz with VARNIX_TRIAL_BUFFER samples a cycle, and writes what the capture kept after the
-- plug-in, with Ardour's grid, to VARNIX_TRIAL_OUT:
--   C <transport sample> <samples> <rolling> <break>
--                                               a cycle (split cycles each on their own); break
--                                               1: the plug-in bypassed in it, 2: deactivated
--   E <offset> <status> <data 1> <data 2>       a MIDI event of the cycle above
--   G <sixteenth> <sample>                      where Ardour's tempo map puts that sixteenth
--   I <key> <value>                             what the run was
io.stdout:setvbuf ("no")

local function env (name, default)
	local v = os.getenv (name)
	if v == nil or v == "" then return default end
	return v
end

local dir = env ("VARNIX_TRIAL_SESSION_DIR")
local name = env ("VARNIX_TRIAL_SESSION_NAME")
local buffer = tonumber (env ("VARNIX_TRIAL_BUFFER", "256"))
local start = tonumber (env ("VARNIX_TRIAL_START", "0"))
-- Or where the transport starts in samples, when given (on no tick of Ardour's).
local start_at = tonumber (env ("VARNIX_TRIAL_START_SAMPLE", "-1"))
local roll = tonumber (env ("VARNIX_TRIAL_ROLL", "384000"))
local loop = env ("VARNIX_TRIAL_LOOP", "0") == "1"
local locates_text = env ("VARNIX_TRIAL_LOCATES", "-")
-- Breaks of the plug-in while rolling: "bypass:<from>:<to>" or "deactivate:<from>:<to>", in
-- transport samples, each from the cycle that starts at <from> to the one before <to>.
local breaks_text = env ("VARNIX_TRIAL_BREAKS", "-")
local out_path = env ("VARNIX_TRIAL_OUT")
local driver = env ("VARNIX_TRIAL_SPEED", "10x Speed")

local backend = AudioEngine:set_backend ("None (Dummy)", "", "")
backend:set_driver (driver)
backend:set_device_name ("Silence")
backend:set_buffer_size (buffer)
backend:set_sample_rate (48000)

local s = load_session (dir, name)
if not s then
	print ("TRIAL_ERROR the session did not load")
	os.exit (2)
end

local function quarter_sample (q)
	return Temporal.timepos_t.from_ticks (math.floor (q * Temporal.ticks_per_beat + 0.5)):samples ()
end

local capture = nil
for r in Session:get_routes ():iter () do
	if r:name () == "gen" then
		local i = 0
		while true do
			local proc = r:nth_plugin (i)
			if proc:isnil () then break end
			if proc:display_name () == "Varnix Trial Capture" then
				capture = proc:to_insert ():plugin (0):to_luaproc ():shmem ()
			end
			i = i + 1
		end
	end
end
if capture == nil then
	print ("TRIAL_ERROR no capture in the session")
	os.exit (2)
end

-- A bypass is the processor's enable control, played by Ardour's automation: the plug-in's
-- designated bypass port ("Enabled" in LV2, 1 while it plays; "Bypass" in VST3, 1 while it is
-- bypassed), what Ardour's own processor enable switches for a plug-in that has one; its
-- points are on cycles' first samples (trial.py's break_samples). A deactivation
-- (Processor::deactivate, what the enable switch does for a plug-in without a bypass port) has
-- no automation: the capture asks for it in the cycle before, from the process thread, so it
-- too starts on a known cycle.
local bypasses, deactivations = {}, {}
for kind, from, to in string.gmatch (breaks_text, "(%a+):(%d+):(%d+)") do
	table.insert (kind == "bypass" and bypasses or deactivations, { from = tonumber (from), to = tonumber (to) })
end
if #bypasses > 0 then
	local proc = nil
	for r in Session:get_routes ():iter () do
		if r:name () == "gen" then proc = r:nth_plugin (0) end
	end
	local plug = proc:to_insert ():plugin (0)
	local ac, cl, on, off = nil, nil, 1, 0
	local j = 0
	while j < plug:parameter_count () do
		local port = plug:nth_parameter (j, false)
		local label = plug:parameter_label (port)
		if label == "Enabled" or label == "Bypass" then
			ac = proc:to_insert ():to_automatable ():automation_control (
				Evoral.Parameter (ARDOUR.AutomationType.PluginAutomation, 0, port), false)
			if label == "Bypass" then on, off = 0, 1 end
			break
		end
		j = j + 1
	end
	if ac == nil or ac:isnil () then
		print ("TRIAL_ERROR no bypass control of the plug-in")
		os.exit (2)
	end
	-- Ardour 7.3 gives an LV2 plug-in its bypass port's automated value one cycle after the
	-- cycle it is due in (the VST3 plug-in gets it in that cycle): seen at 64, 256 and 1,024
	-- samples, where the capture's state of the processor and the plug-in's own note-offs at
	-- the bypass both came a cycle late. So LV2's points are a cycle earlier.
	local lead = on == 1 and buffer or 0
	cl = ac:alist ()
	cl:add (Temporal.timepos_t (0), on, false, false)
	for _, b in ipairs (bypasses) do
		cl:add (Temporal.timepos_t (b.from - lead), off, false, false)
		cl:add (Temporal.timepos_t (b.to - lead), on, false, false)
	end
	-- The list does not end on a break's end: a point far after the roll (with the list's last
	-- point on a break's end, the processor was enabled again a cycle early at 1,024 samples).
	cl:add (Temporal.timepos_t (roll + 480000), on, false, false)
	ac:set_automation_state (ARDOUR.AutoState.Play)
end
if #deactivations > 0 then
	local at = 2 + 4 * 400000
	capture:atomic_set_int (at, #deactivations)
	for i, b in ipairs (deactivations) do
		capture:atomic_set_int (at + 2 * i - 1, b.from)
		capture:atomic_set_int (at + 2 * i, b.to - 1)
	end
end

local locates = {}
for at, q in string.gmatch (locates_text, "(%d+):([%d%.%-]+)") do
	table.insert (locates, { at = tonumber (at), q = tonumber (q) })
end

local function wait_for (what, seconds)
	local t0 = os.time ()
	while not what () do
		if os.time () - t0 > seconds then return false end
		ARDOUR.LuaAPI.usleep (1000)
	end
	return true
end

-- Let the plug-in settle while stopped, then start where the case starts.
ARDOUR.LuaAPI.usleep (300000)
local start_sample = start_at >= 0 and start_at or quarter_sample (start)
Session:request_locate (start_sample, false, ARDOUR.LocateTransportDisposition.MustStop, ARDOUR.TransportRequestSource.TRS_UI)
wait_for (function () return Session:transport_sample () == start_sample end, 30)
ARDOUR.LuaAPI.usleep (100000)

if loop then
	Session:request_play_loop (true, true)
end
Session:request_roll (ARDOUR.TransportRequestSource.TRS_UI)

local next_locate = 1
local ok = wait_for (function ()
	local rolled = capture:atomic_get_int (1)
	if next_locate <= #locates and rolled >= locates[next_locate].at then
		Session:request_locate (quarter_sample (locates[next_locate].q), false,
		                        ARDOUR.LocateTransportDisposition.MustRoll, ARDOUR.TransportRequestSource.TRS_UI)
		next_locate = next_locate + 1
	end
	return rolled >= roll
end, 600)
if loop then
	Session:request_play_loop (false, false)
end
Session:request_stop (false, false, ARDOUR.TransportRequestSource.TRS_UI)
wait_for (function () return not Session:transport_rolling () end, 30)
ARDOUR.LuaAPI.usleep (300000)

local f = io.open (out_path, "w")
local n = capture:atomic_get_int (0)
local a = capture:to_int (2):array ()
local last = 0
for i = 1, n, 4 do
	if a[i] == -1 then
		local state = a[i + 3]
		local broken = (state & 4) ~= 0 and 2 or ((state & 2) ~= 0 and 1 or 0)
		f:write (string.format ("C %d %d %d %d\n", a[i + 1], a[i + 2], state & 1, broken))
		if a[i + 1] + a[i + 2] > last then last = a[i + 1] + a[i + 2] end
	else
		f:write (string.format ("E %d %d %d %d\n", a[i], a[i + 1], a[i + 2], a[i + 3]))
	end
end
local k = 0
while true do
	local sample = Temporal.timepos_t.from_ticks (k * Temporal.ticks_per_beat / 4):samples ()
	f:write (string.format ("G %d %d\n", k, sample))
	if sample > last + 48000 then break end
	k = k + 1
end
f:write (string.format ("I buffer %d\n", buffer))
f:write (string.format ("I finished %s\n", ok and "1" or "0"))
f:close ()
print ("TRIAL_DONE " .. out_path)
close_session ()
