ardour {
	["type"]    = "dsp",
	name        = "Varnix Trial Capture",
	category    = "Utility",
	license     = "GPLv2",
	author      = "Varnix",
	description = [[Passes MIDI through and keeps, for every cycle it runs in, where the transport
was (the session's sample at the cycle's first sample), how long the cycle was, whether the
transport rolled, and every MIDI event with its offset in the cycle. The trial's session script
reads it back after the run.]]
}

-- shmem layout (ints): [0] number of ints written after the header, [1] samples run while
-- rolling, then records of four ints:
--   cycle:  -1, transport sample, samples, rolling (0/1)
--   event:  offset in the cycle, status, data 1, data 2
local capacity = 4 * 400000

function dsp_ioconfig ()
	return { { midi_in = 1, midi_out = 1, audio_in = -1, audio_out = -1 } }
end

function dsp_init (rate)
	self:shmem ():allocate (2 + capacity)
	self:shmem ():atomic_set_int (0, 0)
	self:shmem ():atomic_set_int (1, 0)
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
	a[n + 2] = Session:transport_sample ()
	a[n + 3] = n_samples
	a[n + 4] = rolling and 1 or 0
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
