-- Chord Viewer: draws the notes of the beat being played on a five-fret neck diagram.

local TRACK = 0 -- tracks count from 0 in note events; the first track is the one shown
local SHOWN_FRETS = 5 -- the diagram shows five frets from its starting fret

local ui = {} -- built the first time the window is opened
local notes = {} -- { string = s, fret = f } for the notes of the current beat
local where = "" -- "measure M, beat B" of the current beat

-- The lowest fret that shows every fretted note of `list` (open strings need none): 1 while
-- everything fits in the first five frets, else the lowest fretted note.
local function starting_fret(list)
    local low, high = nil, 0
    for _, n in ipairs(list) do
        if n.fret > 0 then
            low = (low == nil or n.fret < low) and n.fret or low
            high = math.max(high, n.fret)
        end
    end
    if low == nil or high <= SHOWN_FRETS then
        return 1
    end
    return low
end

-- The diagram's TOML text: one dot per fretted note on strings 1..6, labelled with its fret.
local function diagram_config(list)
    local lines = { string.format("starting_fret = %d", starting_fret(list)) }
    for _, n in ipairs(list) do
        if n.fret > 0 and n.string >= 1 and n.string <= 6 then
            lines[#lines + 1] = "[[dot]]"
            lines[#lines + 1] = string.format("string = %d", n.string)
            lines[#lines + 1] = string.format("fret = %d", n.fret)
            lines[#lines + 1] = string.format("number = %d", n.fret)
        end
    end
    return table.concat(lines, "\n") .. "\n"
end

-- Plain-text summary of the beat, for notes the diagram cannot show (open strings, frets out
-- of range, strings beyond the sixth).
local function summary(list)
    if #list == 0 then
        return where == "" and "No beat played yet" or (where .. ": rest")
    end
    local parts = {}
    for _, n in ipairs(list) do
        parts[#parts + 1] = string.format("%d/%d", n.string, n.fret)
    end
    return where .. ": " .. table.concat(parts, "  ") .. "  (string/fret)"
end

local function redraw()
    if not ui.diagram then
        return
    end
    local ok, err = plugin.update_neck_diagram(ui.diagram, diagram_config(notes))
    if not ok then
        print("chord viewer: " .. tostring(err))
    end
    plugin.set_label_text(ui.text, summary(notes))
end

local function build_window()
    local diagram, err = plugin.new_neck_diagram(diagram_config({}))
    if not diagram then
        print("chord viewer: " .. tostring(err))
        return false
    end
    ui.diagram = diagram
    ui.text = plugin.new_label(summary({}))
    ui.window = plugin.new_window("Chord Viewer")
    plugin.window_set_content(ui.window, plugin.new_vbox(ui.diagram, ui.text))
    return true
end

local function open()
    if ui.window or build_window() then
        plugin.window_show(ui.window)
    end
end

-- The playback events arrive on the playback thread, in the order beat, beat.in_measure, then
-- every note of the beat. A new beat clears the diagram and each note of the track adds a dot,
-- so a chord appears as soon as its notes are known and a rest shows an empty neck.
local function on_beat()
    notes = {}
    where = ""
end

local function on_beat_in_measure(b)
    where = string.format("Measure %d, beat %d", b.measure, b.beat_in_measure)
    redraw()
end

local function on_note(n)
    if n.track ~= TRACK then
        return
    end
    notes[#notes + 1] = { string = n.string, fret = n.fret }
    redraw()
end

local function on_stop()
    notes = {}
    where = ""
    redraw()
end

plugin.on_init = function()
    plugin.add_toolbar_item("Chord Viewer", open)
    plugin.on("beat", on_beat)
    plugin.on("beat.in_measure", on_beat_in_measure)
    plugin.on("note", on_note)
    plugin.on("playback.stop", on_stop)
end

plugin.on_shutdown = function() end
