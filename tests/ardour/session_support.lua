-- What the Ardour test scripts share: a session with one stereo track playing a noise burst, the
-- plug-in on it, renders of the track. Load with dofile(); it returns a table of functions.
-- Runs inside ardour7-lua (Ardour 7.3's Lua session host with its dummy backend).
local S = {}

-- Line by line, so that the output up to a crash is not lost in a buffer.
io.stdout:setvbuf("line")

S.rate = 48000
S.region_frames = S.rate          -- 1 s region: a 0.2 s noise burst, then silence
S.burst_frames = S.rate // 5

function S.fail(msg) print("FAIL: " .. msg); os.exit(1) end
local t0 = ARDOUR.LuaAPI.monotonic_time()
function S.stamp(what) print(string.format("[%6.2fs] %s", (ARDOUR.LuaAPI.monotonic_time() - t0) / 1e6, what)) end
function S.readf(p) local f = assert(io.open(p, "rb")); local s = f:read("a"); f:close(); return s end
function S.writef(p, s) local f = assert(io.open(p, "wb")); f:write(s); f:close() end

-- Callers run each phase in its own function so that no Lua reference to a session object outlives
-- it: holding one across close_session() makes a later close_session() deadlock in Ardour 7.3.
function S.close() collectgarbage(); collectgarbage(); close_session() end

-- Ardour names a session's interchange folder after its directory; the session takes that name too.
function S.session_name(dir) return dir:match("([^/]+)/*$") end

-- Lets the engine run, so that Ardour hands changes to the plug-in and reads back what it reports
-- (the plug-in answers from its own message thread).
function S.let_run(ms)
	for _ = 1, ms // 10 do
		ARDOUR.LuaAPI.wait_for_process_callback(1, 1000)
		ARDOUR.LuaAPI.usleep(10000)
	end
end

-- The plug-in insert on `route` whose unique ID or name is `id`, or nil.
function S.find_plugin(route, id)
	local i = 0
	while true do
		local proc = route:nth_plugin(i)
		if proc:isnil() then return nil end
		local p = proc:to_insert():plugin(0)
		if p:unique_id() == id or p:name() == id then return proc end
		i = i + 1
	end
end

-- Creates the session in `dir` with the stereo track "T" playing the noise burst; leaves it closed.
function S.create_session_with_burst(dir)
	local name = S.session_name(dir)
	local function new_session()
		if not create_session(dir, name, S.rate) then S.fail("create_session") end
		local tl = Session:new_audio_track(2, 2, nil, 1, "T", ARDOUR.PresentationInfo.max_order,
		                                   ARDOUR.TrackMode.Normal, true, false)
		if tl:size() ~= 1 then S.fail("new_audio_track") end
		-- The track reaches the master bus through a background thread; connect it if that has not run.
		local out, min = tl:front():output(), Session:master_out():input()
		for c = 0, 1 do
			if not out:audio(c):connected_to(min:audio(c):name()) then out:connect(out:audio(c), min:audio(c):name(), nil) end
		end
		Session:save_state("", false, false, false, false, false)
	end
	new_session(); S.close()

	-- Ardour 7.3's Lua API cannot import audio: write one float WAV per channel where Ardour keeps its
	-- sources and describe them, a region and the session range in the session file.
	local function wav(path, seed)
		local samples = {}
		local x = seed
		for i = 1, S.region_frames do
			x = (x * 1103515245 + 12345) % 2147483648
			samples[i] = string.pack("<f", i <= S.burst_frames and (x / 2147483648 - 0.5) or 0.0)
		end
		local data = table.concat(samples)
		S.writef(path, "RIFF" .. string.pack("<I4", 36 + #data) .. "WAVE"
			.. "fmt " .. string.pack("<I4I2I2I4I4I2I2", 16, 3, 1, S.rate, S.rate * 4, 4, 32)
			.. "data" .. string.pack("<I4", #data) .. data)
	end
	local audiofiles = ARDOUR.LuaAPI.build_filename(dir, "interchange/" .. name .. "/audiofiles")
	wav(audiofiles .. "/inL.wav", 1)
	wav(audiofiles .. "/inR.wav", 2)

	local len = Temporal.timepos_t(S.region_frames):str()
	local file = ARDOUR.LuaAPI.build_filename(dir, name .. ".ardour")
	local x = S.readf(file)
	local id = tonumber(x:match('id%-counter="(%d+)"'))
	local sL, sR, whole, onTrack, range = id + 1, id + 2, id + 3, id + 4, id + 5
	x = x:gsub('id%-counter="%d+"', 'id-counter="' .. (id + 10) .. '"', 1)
	local function region(rid, rname, is_whole)
		return '<Region name="' .. rname .. '" muted="0" opaque="1" locked="0" video-locked="0" automatic="' .. is_whole
			.. '" whole-file="' .. is_whole .. '" import="0" external="0" sync-marked="0" left-of-split="0" right-of-split="0"'
			.. ' hidden="0" position-locked="0" valid-transients="0" start="a0" length="' .. len .. '@a0" sync-position="a0"'
			.. ' ancestral-start="a0" ancestral-length="a0@a0" stretch="1" shift="1" layering-index="0" tags="" contents="0"'
			.. ' envelope-active="0" default-fade-in="0" default-fade-out="0" fade-in-active="0" fade-out-active="0"'
			.. ' scale-amplitude="1" id="' .. rid .. '" type="audio" first-edit="nothing" source-0="' .. sL
			.. '" source-1="' .. sR .. '" master-source-0="' .. sL .. '" master-source-1="' .. sR .. '" channels="2"/>'
	end
	local function sub(pattern, replacement)
		local n; x, n = x:gsub(pattern, replacement, 1)
		if n ~= 1 then S.fail("session file: no match for " .. pattern) end
	end
	sub('<Sources/>', '<Sources>\n'
		.. '    <Source name="inL.wav" type="audio" flags="" id="' .. sL .. '" natural-position="a0" channel="0" origin="" gain="1"/>\n'
		.. '    <Source name="inR.wav" type="audio" flags="" id="' .. sR .. '" natural-position="a0" channel="0" origin="" gain="1"/>\n'
		.. '  </Sources>')
	sub('<Regions/>', '<Regions>\n    ' .. region(whole, "in", 1) .. '\n  </Regions>')
	sub('(<Playlist [^>]-name="T" [^>]-)/>', '%1>\n      ' .. region(onTrack, "in.1", 0) .. '\n    </Playlist>')
	sub('<Locations/>', '<Locations>\n    <Location id="' .. range .. '" name="session" start="a0" end="'
		.. len .. '" flags="IsSessionRange" locked="0" timestamp="0" cue="0"/>\n  </Locations>')
	S.writef(file, x)
end

-- The first `frames` frames of the track through its plug-ins, one Lua array per channel.
function S.render(track, frames)
	local r = track:bounce_range(0, frames, ARDOUR.InterThreadInfo(), track:main_outs(), false, "render")
	if r:isnil() then S.fail("bounce_range failed") end
	local ar = r:to_audioregion()
	local mem = ARDOUR.DSP.DspShm(frames)
	local channels = {}
	for c = 0, ar:n_channels() - 1 do
		local got = ar:to_readable():read(mem:to_float(0), 0, frames, c)
		if got ~= frames then S.fail("render has " .. got .. " frames") end
		-- A copy: the array reads the shared memory, which the next channel and the collector reuse.
		local view, copy = mem:to_float(0):array(), {}
		for i = 1, frames do copy[i] = view[i] end
		channels[c + 1] = copy
	end
	return channels
end

-- The largest magnitude of ch[from + 1 .. to]; math.huge when one of them is not finite.
function S.peak(ch, from, to)
	local m = 0
	for i = from + 1, to do
		local v = math.abs(ch[i])
		if v ~= v or v == math.huge then return math.huge end
		if v > m then m = v end
	end
	return m
end

return S
