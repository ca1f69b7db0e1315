ardour {
	["type"]    = "dsp",
	name        = "Varnix Trial Capture",
	category    = "Utility",
	license     = "GPLv2",
	author      = "Varnix",
	description = [[Passes MIDI through and keeps, for every cycle it runs in, where the transport
was (the session's sample at the cycle's first sample), how long the cycle was, whether the
transport rolled, and every MIDI event with its offset in the cycle. The trial's session script
reads it back after the run. It also breaks the plug-in before it where the script asks: it
deactivates that processor for the cycles that start in a range of transport samples, asked for
before the roll, so that the deactivation starts on a known cycle.]]
}

-- shmem layout (ints): [0] number of ints written after the header, [1] samples run while
-- rolling, then records of four ints:
--   cycle:  -1, transport sample, samples, state: 1 rolling, + 2 the plug-in before the capture
--           bypassed in this cycle (its bypass control says so), + 4 it was deactivated
--   event:  offset in the cycle, status, data 1, data 2
-- and after the records, written by the script before the roll: the number of deactivations,
-- then each one's first and last transport sample: a rolling cycle that starts in that range
-- runs with the plug-in deactivated.
local capacity = 4 * 400000
local max_breaks = 16
local breaks_at = 2 + capacity

-- The plug-in before the capture on this route (found in the first cycle).
local plugin = nil

function dsp_ioconfig ()
	return { { midi_in = 1, midi_out = 1, audio_in = -1, audio_out = -1 } }
end

function dsp_init (rate)
	self:shmem ():allocate (2 + capacity + 1 + 2 * max_breaks)
	self:shmem ():atomic_set_int (0, 0)
	self:shmem ():atomic_set_int (1, 0)
	self:shmem ():atomic_set_int (breaks_at, 0)
end

function dsp_configure (ins, outs)
	n_out = outs
end

function dsp_runmap (bufs, in_map, out_map, n_samples, offset)
	ARDOUR.DSP.process_map (bufs, n_out, in_map, out_map, n_samples, offset)

	local shm = self:shmem ()
	local n = shm:atomic_get_int (0)
	local a = shm:to_int (2):array ()
	local rolling = Session:transport_rolling ()
	local pos = Session:transport_sample ()

	if plugin == nil then
		local route = Session:route_by_name ("gen")
		local i = 0
		while not route:isnil () do
			local proc = route:nth_plugin (i)
			if proc:isnil () then break end
			if proc:display_name () ~= "Varnix Trial Capture" then
				plugin = proc
				break
			end
			i = i + 1
		end
		if plugin == nil then plugin = false end
	end
	-- What the plug-in was in this cycle (it ran before the capture): bypassed by its bypass
	-- control (automation plays it at the cycle's start), deactivated.
	local state = rolling and 1 or 0
	if plugin then
		if not plugin:active () then
			state = state + 4
		elseif not plugin:to_insert ():enabled () then
			state = state + 2
		end
		-- The next cycle starts where this one ends: deactivated there when that sample is in a
		-- range asked for, active again otherwise. Processor::deactivate takes effect from the
		-- insert's next run, i.e. the next cycle.
		local next_pos = pos + n_samples
		local want_active = true
		if rolling then
			for b = 0, shm:atomic_get_int (breaks_at) - 1 do
				local first = shm:atomic_get_int (breaks_at + 1 + 2 * b)
				local last = shm:atomic_get_int (breaks_at + 2 + 2 * b)
				if next_pos >= first and next_pos <= last then want_active = false end
			end
		end
		if want_active ~= plugin:active () then
			if want_active then plugin:activate () else plugin:deactivate () end
		end
	end
	if rolling then
		shm:atomic_set_int (1, shm:atomic_get_int (1) + n_samples)
	end
	local ib = in_map:get (ARDOUR.DataType ("midi"), 0)
	local events = {}
	if ib ~= ARDOUR.ChanMapping.Invalid then
		events = bufs:get_midi (ib):table ()
	end
	-- A stopped transport's silent cycles are not kept: they say nothing.
	if not rolling and #events == 0 then
		return
	end
	if n + 4 * (1 + #events) > capacity then
		return
	end
	a[n + 1] = -1
	a[n + 2] = pos
	a[n + 3] = n_samples
	a[n + 4] = state
	n = n + 4
	for _, e in ipairs (events) do
		local ev = e:buffer ():array ()
		local size = e:size ()
		a[n + 1] = e:time ()
		a[n + 2] = ev[1]
		a[n + 3] = size > 1 and ev[2] or 0
		a[n + 4] = size > 2 and ev[3] or 0
		n = n + 4
	end
	shm:atomic_set_int (0, n)
end
