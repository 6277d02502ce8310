-- A session whose saved plug-in state is damaged opens in headless Ardour 7 without crashing, and the
-- track still renders finite audio.
--   ardour7-lua -- damaged_state.lua SESSION_DIR PLUGIN_URI [CASE]
-- Saves a session with the LV2 plug-in, then for each damaged state in the table below writes it
-- into the saved plug-in state, reopens the session and renders the track. Prints one line per case
-- (so a crash names the case it happened in), then "PASS" and exits 0, or "FAIL: <cases>" and exits 1.
-- CASE: run only the cases whose description contains it.
local dir, uri, only = arg[1], arg[2], arg[3]
local S = dofile(debug.getinfo(1, "S").source:sub(2):match("(.*/)") .. "session_support.lua")
local name = S.session_name(dir)
local render_frames = S.region_frames

-- The plug-in's saved state: magic "VC2!", the XML text's length, the text, a zero byte.
local function block(xml, length)
	return "VC2!" .. string.pack("<i4", length or #xml) .. xml .. "\0"
end
local declaration = '<?xml version="1.0" encoding="UTF-8"?> '
local valid = block(declaration .. '<PARAMS><PARAM id="decay" value="2.0"/><PARAM id="mix" value="50.0"/>'
	.. '<PARAM id="verbAlgo" value="3.0"/></PARAMS>')

local function garbage(n)
	local bytes, x = {}, 12345
	for i = 1, n do x = (x * 1103515245 + 12345) % 2147483648; bytes[i] = string.char(x % 256) end
	return table.concat(bytes)
end

-- JUCE's own base-64 text for a block (MemoryBlock::toBase64Encoding), which its LV2 wrapper saves:
-- the size, a dot, then six bits at a time, least significant first, from its own alphabet.
local alphabet = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"
local function juce_base64(bytes)
	local n, out = #bytes, {}
	for i = 0, (n * 8 + 5) // 6 - 1 do
		local v = 0
		for b = 0, 5 do
			local pos = i * 6 + b
			if pos >> 3 < n and (bytes:byte((pos >> 3) + 1) >> (pos & 7)) & 1 == 1 then v = v | (1 << b) end
		end
		out[#out + 1] = alphabet:sub(v + 1, v + 1)
	end
	return n .. "." .. table.concat(out)
end

-- Damaged states, as the saved text of the state (most as JUCE's base-64 of a block). A crash ends
-- the run, so the states that took the plug-in down most recently come last.
local cases = {
	{ "truncated block", juce_base64(valid:sub(1, #valid // 2)) },
	{ "another magic number", juce_base64("XC2!" .. valid:sub(5)) },
	{ "length beyond the block", juce_base64(block(declaration .. "<PARAMS/>", 1000000)) },
	{ "bytes that are not XML", juce_base64(block(garbage(4000))) },
	{ "empty PARAMS element", juce_base64(block(declaration .. "<PARAMS/>")) },
	{ "values out of range, not numbers, unknown IDs", juce_base64(block(declaration .. '<PARAMS>'
		.. '<PARAM id="decay" value="1e30"/><PARAM id="mix" value="-5"/><PARAM id="verbAlgo" value="999"/>'
		.. '<PARAM id="outputGain" value="loud"/><PARAM id="noSuchParameter" value="1"/></PARAMS>')) },
	{ "processing instruction inside an element", juce_base64(block(declaration .. "<PARAMS><?x y?></PARAMS>")) },
	{ "text that is not base 64", "garbage %% not a state" },
	{ "NaN and infinite values", juce_base64(block(declaration .. '<PARAMS>'
		.. '<PARAM id="decay" value="nan"/><PARAM id="mix" value="NaN"/><PARAM id="inputGain" value="-nan"/>'
		.. '<PARAM id="outputGain" value="inf"/></PARAMS>')) },
	{ "XML nested 30 000 levels deep", juce_base64(block(declaration .. "<PARAMS>" .. string.rep("<a>", 30000)
		.. string.rep("</a>", 30000) .. "</PARAMS>")) },
}

---------------------------------------------------------------- a saved session with the plug-in
S.create_session_with_burst(dir)
local function insert_plugin()
	if not load_session(dir, name) then S.fail("load_session") end
	local t = Session:route_by_name("T"):to_track()
	local proc = ARDOUR.LuaAPI.new_plugin(Session, uri, ARDOUR.PluginType.LV2, "")
	if proc:isnil() then S.fail("cannot instantiate " .. uri) end
	if t:add_processor_by_index(proc, 0, nil, true) ~= 0 then S.fail("add_processor_by_index") end
	S.let_run(100)
	Session:save_state("", false, false, false, false, false)
end
insert_plugin(); S.close()

-- Ardour keeps the plug-in's state in plugins/<insert>/state<n>/state.ttl.
local state_files = {}
do
	local found = io.popen("find '" .. dir:gsub("'", "'\\''") .. "/plugins' -name state.ttl")
	for line in found:lines() do state_files[#state_files + 1] = line end
	found:close()
end
if #state_files == 0 then S.fail("the saved session holds no plug-in state") end
S.stamp("session saved with the plug-in")

---------------------------------------------------------------- each damaged state
local failed = {}
local tried = 0
for _, case in ipairs(cases) do
	local what, text = case[1], case[2]
	if only and not what:find(only, 1, true) then goto next end
	tried = tried + 1
	print("case: " .. what)
	for _, file in ipairs(state_files) do
		local ttl, n = S.readf(file):gsub('(StateString>%s*)"[^"]*"', function (key) return key .. '"' .. text .. '"' end)
		if n ~= 1 then S.fail("no saved state string in " .. file) end
		S.writef(file, ttl)
	end

	local function reopen()
		if not load_session(dir, name) then return "the session does not open" end
		local t = Session:route_by_name("T"):to_track()
		if not S.find_plugin(t, uri) then return "the plug-in is not in the session" end
		S.let_run(50)
		for c, samples in ipairs(S.render(t, render_frames)) do
			if S.peak(samples, 0, render_frames) == math.huge then return "channel " .. c .. " renders samples that are not finite" end
		end
	end
	local problem = reopen(); S.close()
	if problem then
		failed[#failed + 1] = what .. ": " .. problem
		print("  " .. problem)
	end
	::next::
end
S.stamp(tried .. " damaged states tried")
if #failed > 0 then S.fail(table.concat(failed, "; ")) end
print("PASS")
