-- Auralith Reverb in a real DAW: headless Ardour 7 (ardour7-lua, dummy backend).
--   ardour7-lua -- session_roundtrip.lua SESSION_DIR FORMAT PLUGIN_ID
-- FORMAT: LV2 (PLUGIN_ID is the plug-in URI) or VST3 (PLUGIN_ID is the plug-in name).
-- Creates a session with one stereo track playing a noise burst, inserts the plug-in, chooses a room
-- through Ardour and checks that Ardour's controls show the room's values, edits values, renders the
-- track, saves, reopens and renders again. Both renders must match and ring past the region's end.
-- Prints "PASS" and exits 0, or prints "FAIL: <why>" and exits 1.
local dir, format, plugin_id = arg[1], arg[2], arg[3]
local S = dofile(debug.getinfo(1, "S").source:sub(2):match("(.*/)") .. "session_support.lua")
local name = S.session_name(dir)
local rate, region_frames = S.rate, S.region_frames
local render_frames = 2 * rate    -- the region and 1 s after it
local fail, stamp = S.fail, S.stamp

-- The values the room "Bright Room L" (index 5) gives the parameters it sets.
local room = 5
local room_values = {
	preDelay = 18, decay = 1.75, roomSize = 52, width = 100, diffusion = 75, modRate = 0.28, modDepth = 50,
	dampingHiMult = 0.45, dampingLoMult = 0, dampingLoFreq = 160, dampingHiFreq = 8000, earlySend = 1,
	earlyLvl = 1, lateLvl = 1, inHiCut = 17000, inLoCut = 80, eqHiCut = 14000, eqLoCut = 120 }
-- Values edited after the room, in the parameters' units.
local edits = { decay = 2.5, mix = 40, preDelay = 60 }

---------------------------------------------------------------- plug-in parameters through Ardour
local plugin_type = format == "LV2" and ARDOUR.PluginType.LV2 or ARDOUR.PluginType.VST3

-- Ardour shows an LV2 patch parameter as the control "property-<URI>" (the URI ends in ":<ID>") and
-- takes its value in the parameter's units; it shows a VST3 parameter as the control of its host
-- index, with the normalised value (linear over the range, or the entry over the entries).
local parameters = {  -- ID: host index, minimum, maximum
	verbAlgo = { 0, 0, 20 }, preDelay = { 3, 0, 250 }, decay = { 4, 0.1, 6 }, diffusion = { 5, 0, 100 },
	roomSize = { 8, 0, 100 }, width = { 9, 0, 100 }, dampingHiFreq = { 10, 1000, 20000 }, dampingHiMult = { 11, 0, 1 },
	dampingLoFreq = { 12, 20, 1000 }, dampingLoMult = { 13, 0, 1 }, modRate = { 14, 0.02, 5 }, modDepth = { 15, 0, 100 },
	eqHiCut = { 16, 1000, 20000 }, eqLoCut = { 17, 20, 1000 }, earlySend = { 18, 0, 1 }, earlyLvl = { 19, 0, 1 },
	lateLvl = { 20, 0, 1 }, inHiCut = { 21, 1000, 20000 }, inLoCut = { 22, 20, 1000 }, mix = { 24, 0, 100 } }

local function find_control(proc, id)
	local auto = proc:to_automatable()
	for p in auto:all_automatable_params():iter() do
		local ac = auto:automation_control(p, false)
		if not ac:isnil() then
			if format == "LV2" and ac:name():sub(-(#id + 1)) == ":" .. id then return ac end
			if format == "VST3" and p:type() == ARDOUR.AutomationType.PluginAutomation and p:id() == parameters[id][1] then return ac end
		end
	end
end

-- A control's value for a value in the parameter's units, and back.
local function to_control(id, value)
	if format == "LV2" then return value end
	local _, lo, hi = table.unpack(parameters[id])
	return (value - lo) / (hi - lo)
end
local function from_control(id, value)
	if format == "LV2" then return value end
	local _, lo, hi = table.unpack(parameters[id])
	return lo + value * (hi - lo)
end

---------------------------------------------------------------- 1. session, track and burst
S.create_session_with_burst(dir)
stamp("session with a stereo track playing a noise burst")

---------------------------------------------------------------- 3. plug-in, room, edits, render, save
local first_render
local function phase3()
	if not load_session(dir, name) then fail("load_session") end
	local t = Session:route_by_name("T"):to_track()
	if t:playlist():n_regions() ~= 1 then fail("the region is missing") end
	local proc = ARDOUR.LuaAPI.new_plugin(Session, plugin_id, plugin_type, "")
	if proc:isnil() then fail("cannot instantiate " .. format .. " " .. plugin_id) end
	if t:add_processor_by_index(proc, 0, nil, true) ~= 0 then fail("add_processor_by_index") end
	S.let_run(100)

	-- A room chosen through Ardour: its controls must show the room's values afterwards. (Ardour
	-- 7.3 shows no value an LV2 plug-in reports for its patch parameters, not even the initial
	-- ones, so only the VST3 controls can be checked.)
	local algo = find_control(proc, "verbAlgo")
	if not algo then fail("no control for verbAlgo") end
	algo:set_value(to_control("verbAlgo", room), PBD.GroupControlDisposition.NoGroup)
	S.let_run(300)
	local stale = {}
	if format == "LV2" then room_values = {} end
	for id, want in pairs(room_values) do
		local ac = find_control(proc, id)
		if not ac then fail("no control for " .. id) end
		local got = from_control(id, ac:get_value())
		if math.abs(got - want) > 1e-3 * math.max(1, math.abs(want)) then
			stale[#stale + 1] = id .. " " .. got .. " (room: " .. want .. ")"
		end
	end
	if #stale > 0 then fail("after choosing room " .. room .. " Ardour shows: " .. table.concat(stale, ", ")) end
	stamp("room " .. room .. " chosen" .. (format == "VST3" and "; Ardour's controls show its 18 values" or ""))

	for id, value in pairs(edits) do
		find_control(proc, id):set_value(to_control(id, value), PBD.GroupControlDisposition.NoGroup)
	end
	S.let_run(100)
	first_render = S.render(t, render_frames)
	Session:save_state("", false, false, false, false, false)
end
phase3(); S.close()
stamp("values edited, track rendered, session saved and closed")

---------------------------------------------------------------- 4. reopen and render again
local second_render
local function phase4()
	if not load_session(dir, name) then fail("reopening the session") end
	local t = Session:route_by_name("T"):to_track()
	if not S.find_plugin(t, plugin_id) then fail("the plug-in is not in the reopened session") end
	S.let_run(100)
	second_render = S.render(t, render_frames)
end
phase4(); S.close()
stamp("session reopened and rendered")

---------------------------------------------------------------- 5. compare
-- The reverb's modulation runs on between blocks, and Ardour 7.3 runs an LV2 plug-in on silence
-- for as long as the session is open, so LV2 renders differ sample by sample from one session to
-- the next (VST3 ones come out identical). Both must have the same level, 100 ms by 100 ms, to
-- 1.5 dB wherever the render is above -50 dB (the modulation moves a window by up to about 1 dB);
-- lost settings move that by more (the dry share, the pre-delay, the decay's slope).
local window = rate // 10
local function rms(ch, from)
	local sum = 0
	for i = from + 1, from + window do sum = sum + ch[i] * ch[i] end
	return math.sqrt(sum / window)
end
local function db(x) return 20 * math.log(math.max(x, 1e-12), 10) end

for c = 1, 2 do
	local a, b = first_render[c], second_render[c]
	local level = S.peak(a, 0, render_frames)
	if level == math.huge or level < 1e-3 then fail("channel " .. c .. " rendered peak " .. level) end
	if S.peak(b, 0, render_frames) == math.huge then fail("channel " .. c .. " of the reopened session is not finite") end
	local worst, diff = 0, 0
	for i = 1, render_frames do diff = math.max(diff, math.abs(a[i] - b[i])) end
	for from = 0, render_frames - window, window do
		local ra, rb = rms(a, from), rms(b, from)
		if db(math.max(ra, rb) / level) > -50 then worst = math.max(worst, math.abs(db(ra) - db(rb))) end
	end
	if worst > 1.5 then fail(string.format("channel %d: the reopened session renders %.1f dB away from the first", c, worst)) end
	-- The reverb rings on after the region: 0.5 s after its end it is still well above silence.
	local tail = S.peak(a, region_frames + rate // 2, region_frames + rate)
	if not (tail > level * 1e-3) then fail(string.format("channel %d: no tail after the region (%.3g)", c, tail)) end
	print(string.format("channel %d: peak %.3f, tail 0.5 s after the region %.1f dB, renders within %.2f dB (samples within %.2g)",
		c, level, db(tail / level), worst, diff))
end
print("PASS")
