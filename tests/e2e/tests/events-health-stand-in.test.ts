import { eventsAndHealthSuite } from '../lib/eventsHealthSuite.ts';

eventsAndHealthSuite('stand-in');
