/* An LV2 plug-in that keeps what the host tells it of its transport: for every run, the
   samples and each time:Position object (frame, speed, bar, barBeat, beat, beatUnit,
   beatsPerBar, beatsPerMinute) with its offset. Written to the file named by
   VARNIX_POSITION_PROBE_OUT when the host removes the plug-in. A tool of the Ardour trial
   (positions.sh), not part of the product: it allocates its log when instantiated and
   writes it only at cleanup. */
#include <lv2/atom/atom.h>
#include <lv2/atom/util.h>
#include <lv2/core/lv2.h>
#include <lv2/time/time.h>
#include <lv2/urid/urid.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define PROBE_URI "https://www.morvelquintas.example/plugins/varnix-position-probe"
/* Room for run and position records together. At nine 8-byte doubles a record, the whole log takes
   144 MB; once it is full, run() drops further records silently. */
#define MAX_RECORDS 2000000

typedef struct
{
    /* A run record fills just the first two values; the others keep the zeros that calloc put
       there. */
    double v[9]; /* kind (0 run, 1 position), samples or offset, frame, speed, bar, barBeat, beat, beatUnit/beatsPerBar packed, bpm */
} Record;

typedef struct
{
    /* The host's own buffer, set by connect_port; run() copes with it still being null. */
    const LV2_Atom_Sequence* control;
    LV2_URID atom_Blank, atom_Object, atom_Float, atom_Double, atom_Int, atom_Long, time_Position;
    LV2_URID time_frame, time_speed, time_bar, time_barBeat, time_beat, time_beatUnit,
        time_beatsPerBar, time_beatsPerMinute;
    Record* records;
    size_t count;
} Probe;

static LV2_Handle instantiate (const LV2_Descriptor* d, double rate, const char* path,
                               const LV2_Feature* const* features)
{
    (void) d; (void) rate; (void) path;
    LV2_URID_Map* map = NULL;
    /* The feature list has no count: a null pointer ends it. */
    for (int i = 0; features[i]; ++i)
        if (!strcmp (features[i]->URI, LV2_URID__map))
            map = (LV2_URID_Map*) features[i]->data;
    /* Without the map the type numbers in the atoms can't be matched to URIs; NULL tells the host
       that instantiation failed. */
    if (!map)
        return NULL;
    Probe* p = (Probe*) calloc (1, sizeof (Probe));
    /* Taken at full size here, so that run() can append without allocating in the audio thread. */
    p->records = (Record*) calloc (MAX_RECORDS, sizeof (Record));
/* The numbers hold only for this host's map, so they are asked for once per instance, outside the
   audio thread. */
#define MAP(field, uri) p->field = map->map (map->handle, uri)
    MAP (atom_Blank, LV2_ATOM__Blank);
    MAP (atom_Object, LV2_ATOM__Object);
    MAP (atom_Float, LV2_ATOM__Float);
    MAP (atom_Double, LV2_ATOM__Double);
    MAP (atom_Int, LV2_ATOM__Int);
    MAP (atom_Long, LV2_ATOM__Long);
    MAP (time_Position, LV2_TIME__Position);
    MAP (time_frame, LV2_TIME__frame);
    MAP (time_speed, LV2_TIME__speed);
    MAP (time_bar, LV2_TIME__bar);
    MAP (time_barBeat, LV2_TIME__barBeat);
    MAP (time_beat, LV2_TIME__beat);
    MAP (time_beatUnit, LV2_TIME__beatUnit);
    MAP (time_beatsPerBar, LV2_TIME__beatsPerBar);
    MAP (time_beatsPerMinute, LV2_TIME__beatsPerMinute);
    return p;
}

static void connect_port (LV2_Handle h, uint32_t port, void* data)
{
    if (port == 0)
        ((Probe*) h)->control = (const LV2_Atom_Sequence*) data;
}

/* Takes the number out of an atom of any of four types, since a property's type is the sender's
   choice. A missing property or another type gives -1e300, which stands out in the log from real
   values. */
static double number (const Probe* p, const LV2_Atom* a)
{
    if (!a) return -1e300;
    if (a->type == p->atom_Float) return ((const LV2_Atom_Float*) a)->body;
    if (a->type == p->atom_Double) return ((const LV2_Atom_Double*) a)->body;
    if (a->type == p->atom_Int) return ((const LV2_Atom_Int*) a)->body;
    if (a->type == p->atom_Long) return (double) ((const LV2_Atom_Long*) a)->body;
    return -1e300;
}

static void run (LV2_Handle h, uint32_t samples)
{
    Probe* p = (Probe*) h;
    /* The run's record goes in before its positions; cleanup() relies on this order to place them
       in time. */
    if (p->count < MAX_RECORDS)
    {
        Record* r = &p->records[p->count++];
        r->v[0] = 0; r->v[1] = samples;
    }
    if (!p->control)
        return;
    LV2_ATOM_SEQUENCE_FOREACH (p->control, ev)
    {
        /* atom:Blank is the older, deprecated kind of object with the same layout, so both are
           read alike. */
        if (ev->body.type != p->atom_Object && ev->body.type != p->atom_Blank)
            continue;
        const LV2_Atom_Object* obj = (const LV2_Atom_Object*) &ev->body;
        if (obj->body.otype != p->time_Position || p->count >= MAX_RECORDS)
            continue;
        const LV2_Atom *frame = NULL, *speed = NULL, *bar = NULL, *barBeat = NULL, *beat = NULL,
                       *unit = NULL, *perBar = NULL, *bpm = NULL;
        /* A property that the object lacks leaves its pointer NULL, which number() turns into the
           marker value. The 0 ends the argument list. */
        lv2_atom_object_get (obj, p->time_frame, &frame, p->time_speed, &speed, p->time_bar, &bar,
                             p->time_barBeat, &barBeat, p->time_beat, &beat, p->time_beatUnit, &unit,
                             p->time_beatsPerBar, &perBar, p->time_beatsPerMinute, &bpm, 0);
        Record* r = &p->records[p->count++];
        r->v[0] = 1; r->v[1] = (double) ev->time.frames;
        r->v[2] = number (p, frame); r->v[3] = number (p, speed); r->v[4] = number (p, bar);
        r->v[5] = number (p, barBeat); r->v[6] = number (p, beat);
        /* Two values share one slot: unit 4 with 3 beats per bar gives 4003. If one is missing,
           its marker swamps the other and a huge negative number is logged. */
        r->v[7] = number (p, unit) * 1000 + number (p, perBar); r->v[8] = number (p, bpm);
    }
}

static void cleanup (LV2_Handle h)
{
    Probe* p = (Probe*) h;
    const char* path = getenv ("VARNIX_POSITION_PROBE_OUT");
    FILE* f = path ? fopen (path, "w") : NULL;
    if (f)
    {
        /* Samples of all runs printed so far, so an R line carries its absolute start. Positions
           keep their offset within the run: after "R 512 256", "P 10" means sample 522. */
        double at = 0;
        for (size_t i = 0; i < p->count; ++i)
        {
            const double* v = p->records[i].v;
            if (v[0] == 0)
            {
                fprintf (f, "R %.0f %.0f\n", at, v[1]);
                at += v[1];
            }
            else
                fprintf (f, "P %.0f frame=%.0f speed=%g bar=%.0f barBeat=%.9g beat=%.9g unit/perBar=%.0f bpm=%.9g\n",
                         v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]);
        }
        fclose (f);
    }
    /* Freed whether or not a log could be written. */
    free (p->records);
    free (p);
}

/* The NULL entries are activate, deactivate and extension_data, which the plug-in does without. */
static const LV2_Descriptor descriptor = { PROBE_URI, instantiate, connect_port, NULL, run, NULL, cleanup, NULL };

LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor (uint32_t index)
{
    /* The host counts the index up until it gets NULL, so this library offers one plug-in. */
    return index == 0 ? &descriptor : NULL;
}
