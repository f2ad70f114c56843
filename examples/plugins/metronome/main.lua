-- Metronome: a free-running click with tempo and beats per measure, and an optional count-in
-- that clicks along the first measure of every playback run.

local MIN_BPM, MAX_BPM = 20, 400
local BEAT_CHOICES = { "2", "3", "4", "5", "6", "7", "8", "9", "12" }
local COUNT_IN_CHOICES = { "Count-in off", "Count-in on" }
local ACCENT_NOTE, NORMAL_NOTE = 84, 76

local state = {
    bpm = 120,
    beats = 4,
    count_in = false,
    running_id = nil, -- id of the running metronome, nil when stopped
    counting_measure = nil, -- measure being counted in, nil when no count-in is due
    counting_armed = false,
}

local ui = {} -- widgets, built the first time the window is opened

local function set_status(text)
    if ui.status then
        plugin.set_label_text(ui.status, text)
    end
end

-- Reads a whole number of beats per minute from the entry's text, or nil when it is not one.
local function parse_bpm(text)
    local n = tonumber(text)
    if n == nil or n ~= math.floor(n) or n < MIN_BPM or n > MAX_BPM then
        return nil
    end
    return n
end

local function load_prefs()
    state.bpm = parse_bpm(plugin.get_pref("bpm")) or 120
    local beats = tonumber(plugin.get_pref("beats"))
    state.beats = (beats and beats >= 1 and beats <= 16) and math.floor(beats) or 4
    state.count_in = plugin.get_pref("count_in") == "on"
end

local function save_prefs()
    plugin.set_pref("bpm", tostring(state.bpm))
    plugin.set_pref("beats", tostring(state.beats))
    plugin.set_pref("count_in", state.count_in and "on" or "off")
end

local function stop()
    if state.running_id then
        plugin.stop_metronome(state.running_id)
        state.running_id = nil
    end
    set_status("Stopped")
end

local function start()
    -- Restarting applies a changed tempo or measure at once.
    if state.running_id then
        plugin.stop_metronome(state.running_id)
    end
    state.running_id = plugin.start_metronome(state.bpm, state.beats)
    save_prefs()
    set_status(string.format("Running: %d BPM, %d beats per measure", state.bpm, state.beats))
end

-- Puts `first` at the head of `choices` so that a select shows the stored value: a select
-- chooses its first option when it is created.
local function ordered_choices(choices, first)
    local out = { first }
    for _, c in ipairs(choices) do
        if c ~= first then
            out[#out + 1] = c
        end
    end
    return out
end

local function build_window()
    ui.window = plugin.new_window("Metronome")

    -- The placeholder shows the tempo in use until the user types a new one.
    local tempo = plugin.new_entry(string.format("%d", state.bpm), function(text)
        local bpm = parse_bpm(text)
        if bpm then
            state.bpm = bpm
            set_status(string.format("Tempo %d BPM; press Start to apply", bpm))
        elseif text ~= "" then
            set_status(string.format("Tempo must be a whole number from %d to %d", MIN_BPM, MAX_BPM))
        end
    end)
    local beats = plugin.new_select(ordered_choices(BEAT_CHOICES, tostring(state.beats)),
        function(choice)
            state.beats = tonumber(choice)
        end)
    local count_in = plugin.new_select(
        ordered_choices(COUNT_IN_CHOICES, state.count_in and COUNT_IN_CHOICES[2] or COUNT_IN_CHOICES[1]),
        function(choice)
            state.count_in = choice == COUNT_IN_CHOICES[2]
            save_prefs()
        end)
    ui.status = plugin.new_label(string.format("Stopped (tempo %d BPM)", state.bpm))

    plugin.window_set_content(ui.window, plugin.new_vbox(
        plugin.new_hbox(plugin.new_label("Tempo (BPM)"), tempo),
        plugin.new_hbox(plugin.new_label("Beats per measure"), beats),
        count_in,
        plugin.new_hbox(plugin.new_button("Start", start), plugin.new_button("Stop", stop)),
        ui.status))
end

local function open()
    if not ui.window then
        build_window()
    end
    plugin.window_show(ui.window)
end

-- Playback events arrive on the playback thread; they only touch `state` and play notes.
local function on_playback_start()
    state.counting_measure = nil
    state.counting_armed = state.count_in
end

local function on_pulse(p)
    if not state.counting_armed then
        return
    end
    -- The count-in follows the song's own pulse grid for the first measure played, so it
    -- matches the song's time signature and the tempo playback really uses.
    if state.counting_measure == nil then
        state.counting_measure = p.measure
    end
    if p.measure ~= state.counting_measure then
        state.counting_armed = false
        return
    end
    local note = (p.musical_beat == 1) and ACCENT_NOTE or NORMAL_NOTE
    plugin.play_note(note, 110, 70)
end

local function on_playback_stop()
    state.counting_armed = false
end

plugin.on_init = function()
    load_prefs()
    plugin.add_toolbar_item("Metronome", open)
    plugin.on("playback.start", on_playback_start)
    plugin.on("beat.metronome_pulse", on_pulse)
    plugin.on("playback.stop", on_playback_stop)
end

plugin.on_shutdown = function()
    -- The host stops running metronomes at shutdown as well; stopping here keeps the
    -- stored state honest.
    if state.running_id then
        plugin.stop_metronome(state.running_id)
        state.running_id = nil
    end
end
